/*
 * Runs a shell script from a temporary file and returns once the shell has started, so true says
 * nothing of how the script ends. The file is a child of the QProcess, and the process deletes
 * itself on finishing or failing to start, which removes the file too.
 */
#include "platform/qt/system/ScriptRunnerQt.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTimer>

namespace platform {

namespace {

constexpr int kLongestRunMs = 5 * 60 * 1000;

QString privateFolder() {
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? QDir::tempPath() : runtime;
}

} // namespace

bool ScriptRunnerQt::runShellScript(const std::string& scriptText) {
    auto* process = new QProcess;
    auto* file = new QTemporaryFile(privateFolder() + QStringLiteral("/dorvane-script-XXXXXX.sh"), process);
    if (!file->open() ||
        file->write(scriptText.data(), qint64(scriptText.size())) != qint64(scriptText.size()) ||
        !file->flush()) {
        log_.line("Could not write the mail script to a temporary file");
        delete process;
        return false;
    }
    file->close();
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardInputFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process, [process] { process->deleteLater(); });
    // A failed start brings no finished signal, so it is cleaned up here; other errors leave the
    // deletion to finished.
    QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            process->deleteLater();
    });
    // With process as context, the timer lapses if the process is gone first.
    QTimer::singleShot(kLongestRunMs, process, [process] { process->kill(); });
    process->start(QStringLiteral("/bin/sh"), {file->fileName()});
    if (!process->waitForStarted(5000)) {
        log_.line("Could not start /bin/sh for the mail script");
        return false;
    }
    return true;
}

} // namespace platform
