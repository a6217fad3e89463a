#include "platform/qt/system/WorkspaceQt.h"

#include "platform/qt/system/DesktopEntry.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QWidget>
#include <optional>
#include <unistd.h>

namespace platform {

namespace {

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

bool isExecutableFile(const QFileInfo& info) {
    return info.isFile() && ::access(QFile::encodeName(info.absoluteFilePath()).constData(), X_OK) == 0;
}

// The interpreter and its optional single argument from a "#!" first line, split as the kernel does:
// the first word is the interpreter, the rest of the line (trimmed) one argument.
std::optional<QStringList> interpreterOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray line = file.read(512);
    if (!line.startsWith("#!"))
        return std::nullopt;
    line = line.mid(2);
    if (const auto end = line.indexOf('\n'); end >= 0)
        line.truncate(end);
    const QString text = QString::fromUtf8(line).trimmed();
    const auto space = text.indexOf(QRegularExpression(QStringLiteral("[ \\t]")));
    const QString interpreter = space < 0 ? text : text.left(space);
    // A relative interpreter would depend on our working folder.
    if (!QDir::isAbsolutePath(interpreter) || !isExecutableFile(QFileInfo(interpreter)))
        return std::nullopt;
    QStringList command{interpreter};
    if (const QString argument = space < 0 ? QString() : text.mid(space).trimmed(); !argument.isEmpty())
        command << argument;
    return command;
}

} // namespace

bool DesktopLauncher::startDetached(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setWorkingDirectory(QDir::homePath());
    return process.startDetached();
}

bool DesktopLauncher::openUrl(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

WorkspaceQt::WorkspaceQt() : owned_(std::make_unique<DesktopLauncher>()), launcher_(*owned_) {}

WorkspaceQt::WorkspaceQt(Launcher& launcher) : launcher_(launcher) {}

bool WorkspaceQt::openURL(const std::string& url) {
    const QString text = qs(url).trimmed();
    if (text.isEmpty())
        return false;
    const QUrl address = QUrl::fromUserInput(text);
    // Other schemes would hand stored text to whatever handler the desktop has for them.
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || address.host().isEmpty() || (scheme != "http" && scheme != "https"))
        return false;
    return launcher_.openUrl(address);
}

bool WorkspaceQt::openFile(const std::string& path) {
    const QFileInfo info(qs(path));
    if (path.empty() || !info.exists())
        return false;
    return launcher_.openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
}

bool WorkspaceQt::openFileWithMusicPlayer(const std::string& path) {
    const QFileInfo info(qs(path));
    if (path.empty() || !info.isFile())
        return false;
    const QString type = QMimeDatabase().mimeTypeForFile(info).name();
    QStringList types{QStringLiteral("audio/mpeg")};
    if (type.startsWith(QLatin1String("audio/")) && type != types.first())
        types.prepend(type);
    for (const auto& mimeType : types)
        for (const auto& id : desktop::applicationsFor(mimeType))
            if (const auto file = desktop::findEntryFile(id))
                if (launchEntry(*file, {info.absoluteFilePath()}))
                    return true;
    return openFile(path);
}

bool WorkspaceQt::launchEntry(const QString& file, const QStringList& files) {
    const auto entry = desktop::readEntry(file);
    if (!entry)
        return false;
    const auto command = desktop::commandLine(entry->exec, files);
    if (!command)
        return false;
    return launcher_.startDetached(command->first(), command->mid(1));
}

bool WorkspaceQt::launchApplication(const std::string& application) {
    const QString name = qs(application);
    if (name.isEmpty())
        return false;
    if (name.contains('/')) {
        const QFileInfo info(name);
        if (name.endsWith(QLatin1String(".desktop")))
            return info.isFile() && launchEntry(info.absoluteFilePath(), {});
        return isExecutableFile(info) && launcher_.startDetached(info.absoluteFilePath(), {});
    }
    if (const auto file = desktop::findEntryFile(name))
        return launchEntry(*file, {});
    if (const QString program = QStandardPaths::findExecutable(name); !program.isEmpty())
        return launcher_.startDetached(program, {});
    return false;
}

bool WorkspaceQt::runScript(const std::string& path) {
    const QFileInfo info(qs(path));
    if (path.empty() || !info.isFile())
        return false;
    const QString script = info.absoluteFilePath();
    if (isExecutableFile(info))
        return launcher_.startDetached(script, {});
    const auto interpreter = interpreterOf(script);
    if (!interpreter)
        return false;
    return launcher_.startDetached(interpreter->first(), interpreter->mid(1) << script);
}

void WorkspaceQt::bringToFront() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    QWidget* window = QApplication::activeWindow();
    const auto windows = window ? QWidgetList{window} : QApplication::topLevelWidgets();
    for (auto* each : windows) {
        if (!each->isVisible())
            continue;
        each->raise();
        each->activateWindow();
    }
}

} // namespace platform
