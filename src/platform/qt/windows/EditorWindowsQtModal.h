#pragma once

#include "platform/qt/windows/ModalLoop.h"

#include <QDialog>
#include <functional>

namespace services {
class Log;
}

namespace platform {

// A window that runs modally for its caller in a loop of its own, so that it may be hidden for a while
// (the task chooser behind its open panel) without ending the run. The timers of the main loop keep
// running meanwhile. Escape and the close box go to userClosed(); only endRun() ends the run.
class EditorWindowsQtModal : public QDialog {
public:
    explicit EditorWindowsQtModal(services::Log& log) : QDialog(nullptr), log_(log) {}

    // Shows the window and returns once endRun() has been called.
    void run();
    void endRun();
    bool running() const { return loop_.running(); }

    // Sets the frame's corner and size; where the layout asks for more room, it keeps the frame's centre.
    void placeAt(double x, double y, double width, double height);

protected:
    // What the user closing the window means; by default it simply ends the run.
    virtual void userClosed() { endRun(); }
    // Runs an action of a controller; an exception from it never reaches the event loop.
    void guarded(const std::function<void()>& action);

    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    services::Log& log_;
    ModalLoop loop_;
};

} // namespace platform
