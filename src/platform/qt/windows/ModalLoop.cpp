#include "platform/qt/windows/ModalLoop.h"

#include "platform/services/Scheduler.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QGuiApplication>

namespace platform {

namespace {

// A tray program has no window of its own in front: ask the desktop to bring this one there. Wayland
// lets no program raise itself, so there it asks for attention instead.
void bringForward(QWidget& window) {
    window.show();
    window.raise();
    window.activateWindow();
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        QApplication::alert(&window);
}

// Holds the timers for as long as a question is up, whatever way it ends.
class PauseWhileAsking {
public:
    explicit PauseWhileAsking(services::Scheduler* scheduler) : scheduler_(scheduler) {
        if (scheduler_)
            scheduler_->setPaused(true);
    }
    ~PauseWhileAsking() {
        if (scheduler_)
            scheduler_->setPaused(false);
    }
    PauseWhileAsking(const PauseWhileAsking&) = delete;
    PauseWhileAsking& operator=(const PauseWhileAsking&) = delete;

private:
    services::Scheduler* scheduler_;
};

} // namespace

int runModal(QDialog& dialog, Modal kind, services::Scheduler* scheduler) {
    const PauseWhileAsking pause(kind == Modal::question ? scheduler : nullptr);
    dialog.setWindowModality(Qt::ApplicationModal); // before it is shown: exec() cannot make it so after
    bringForward(dialog);
    return dialog.exec();
}

void ModalLoop::run(QWidget& window) {
    QEventLoop loop;
    loop_ = &loop;
    bringForward(window);
    loop.exec();
    loop_ = nullptr;
}

void ModalLoop::quit() {
    if (loop_)
        loop_->quit();
}

} // namespace platform
