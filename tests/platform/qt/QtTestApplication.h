#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <functional>

namespace testing_support {

// The one application object of the test program, made on first use (the program's main is
// GoogleTest's). Offscreen unless the caller chose a platform. Never destroyed: it lives as long as
// the process.
inline QCoreApplication& qtApplication() {
    if (auto* existing = QCoreApplication::instance())
        return *existing;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "platform_qt_tests";
    static char* argv[] = {name, nullptr};
    return *new QApplication(argc, argv);
}

// Runs the event loop until done() holds or timeoutMs pass; answers done(). A wait with a limit, so a
// fault fails the test instead of hanging it.
inline bool runUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
    qtApplication();
    if (done())
        return true;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    poll.start();
    loop.exec();
    return done();
}

// Runs the event loop for a while, for checks that something does NOT happen meanwhile.
inline void runFor(int milliseconds) {
    QElapsedTimer elapsed;
    elapsed.start();
    runUntil([&] { return elapsed.elapsed() >= milliseconds; }, milliseconds + 1000);
}

} // namespace testing_support
