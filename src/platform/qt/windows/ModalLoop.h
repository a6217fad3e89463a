#pragma once

class QDialog;
class QEventLoop;
class QWidget;

namespace services {
class Scheduler;
}

namespace platform {

// The one way a window runs modally here; docs/architecture.md gives the policy. A question holds the
// timers until it is answered, since its answer decides what the next tick may find; every other
// window leaves the clock ticking and the reminders firing. In each, posted work runs and deferred
// deletions wait for the loop that was running before.
enum class Modal {
    question, // Yes/No and notices
    window,   // editors, file panels, print dialogs, About
};

// exec() under the policy; the dialog's result.
int runModal(QDialog& dialog, Modal kind, services::Scheduler* scheduler = nullptr);

// A window of the second kind that runs in a loop of its own until its controller ends it (it may be
// hidden for a while meanwhile, as the task chooser is behind its open panel).
class ModalLoop {
public:
    // Shows and raises the window and returns once quit() has been called.
    void run(QWidget& window);
    void quit();
    bool running() const { return loop_ != nullptr; }

private:
    QEventLoop* loop_ = nullptr;
};

} // namespace platform
