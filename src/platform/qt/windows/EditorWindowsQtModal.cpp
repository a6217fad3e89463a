#include "platform/qt/windows/EditorWindowsQtModal.h"

#include "platform/qt/system/EntryGuard.h"
#include "platform/services/Log.h"

#include <QApplication>
#include <QCloseEvent>
#include <QWindow>
#include <cmath>
#include <exception>

namespace platform {

void EditorWindowsQtModal::run() {
    // The window that was modal before this one is the one this belongs to (the editor for its
    // options and task windows), so the desktop keeps them together.
    if (QWidget* owner = QApplication::activeModalWidget(); owner && owner != this && !parentWidget()) {
        winId();
        if (windowHandle() && owner->windowHandle())
            windowHandle()->setTransientParent(owner->windowHandle());
    }
    setWindowModality(Qt::ApplicationModal);
    loop_.run(*this);
}

void EditorWindowsQtModal::endRun() {
    hide();
    loop_.quit();
}

void EditorWindowsQtModal::placeAt(double x, double y, double width, double height) {
    const QSize wanted(static_cast<int>(std::lround(width)), static_cast<int>(std::lround(height)));
    const QSize size = wanted.expandedTo(minimumSizeHint());
    resize(size);
    // A window that needs more room than asked grows around the same centre.
    const QSize grown = size - wanted;
    move(static_cast<int>(std::lround(x)) - grown.width() / 2,
         static_cast<int>(std::lround(y)) - grown.height() / 2);
}

void EditorWindowsQtModal::guarded(const std::function<void()>& action) {
    platform::guarded(log_, "an editor window", action);
}

void EditorWindowsQtModal::reject() {
    guarded([this] { userClosed(); });
}

void EditorWindowsQtModal::closeEvent(QCloseEvent* event) {
    event->ignore(); // the window goes away when its controller says so
    if (isVisible())
        guarded([this] { userClosed(); });
}

} // namespace platform
