#include "editor/TaskWindowController.h"

#include "i18n/Translate.h"
#include "platform/services/Dialogs.h"

namespace editor {

void TaskWindowController::initWithRect(const Rect& frame) {
    if (bringToFront_)
        bringToFront_();
    close_ = false;
    addTask_ = false;
    view_ = windows_.makeTaskWindow();
    if (!view_) {
        close_ = true;
        return;
    }
    view_->setFrame(frame);
    // TRANSLATORS: the kinds of task a reminder can run when it goes off.
    view_->setTaskItems({i18n::tr("Open Web Address"), i18n::tr("Play File"), i18n::tr("Open File"),
                         i18n::tr("Launch Application"), i18n::tr("Run Script")});
    open_ = true;
    view_->runModal(*this);
    // Closed by the window's own close box: that counts as cancel, so the editor never waits.
    if (open_) {
        open_ = false;
        close_ = true;
        addTask_ = false;
    }
}

void TaskWindowController::addTask() {
    if (!view_ || !open_)
        return;
    // Set before the path is checked, so after a beep it stays true while the window remains open;
    // either way of cancelling clears it again.
    addTask_ = true;
    taskType_ = view_->selectedTaskType();
    pathString_ = view_->pathText();
    if (pathString_.empty()) {
        dialogs_.beep();
        return;
    }
    open_ = false;
    view_->close();
}

void TaskWindowController::close() {
    if (!view_ || !open_)
        return;
    close_ = true;
    addTask_ = false;
    open_ = false;
    view_->close();
}

void TaskWindowController::browse() {
    if (!view_ || !open_)
        return;
    // The chooser is hidden while the file panel is up; a dismissed panel leaves the typed path
    // untouched.
    view_->hide();
    services::OpenPanel panel;
    auto path = dialogs_.choosePathToOpen(panel);
    view_->show();
    if (path)
        view_->setPathText(*path);
}

} // namespace editor
