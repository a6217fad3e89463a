/*
 * Brings forward the modal window that is up, if there is one, and otherwise calls
 * showPreferences.
 */
#include "platform/qt/windows/SecondStart.h"

#include <QApplication>
#include <QWidget>

namespace platform {

void answerPlainStart(const std::function<void()>& showPreferences) {
    if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->raise();
        modal->activateWindow();
        return;
    }
    showPreferences();
}

} // namespace platform
