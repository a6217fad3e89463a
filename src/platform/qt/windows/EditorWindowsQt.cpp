/*
 * Each call builds a new window and hands its ownership to the caller; the options window keeps a
 * reference to the log it is given, so the log has to outlive that window.
 */
#include "platform/qt/windows/EditorWindowsQt.h"

#include "platform/qt/windows/OptionWindowQt.h"
#include "platform/qt/windows/ReminderWindowQt.h"
#include "platform/qt/windows/TaskWindowQt.h"

namespace platform {

std::unique_ptr<editor::ReminderWindowView>
EditorWindowsQt::makeReminderWindow(editor::ReminderLayout layout) {
    return std::make_unique<ReminderWindowQt>(layout, codec_, log_);
}

std::unique_ptr<editor::OptionWindowView> EditorWindowsQt::makeOptionWindow() {
    return std::make_unique<OptionWindowQt>(log_);
}

std::unique_ptr<editor::TaskWindowView> EditorWindowsQt::makeTaskWindow() {
    return std::make_unique<TaskWindowQt>(log_);
}

} // namespace platform
