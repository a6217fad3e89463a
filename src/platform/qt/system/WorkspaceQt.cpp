#include "platform/qt/system/WorkspaceQt.h"

#include "platform/qt/system/DesktopEntry.h"
#include "platform/qt/system/QtTranslate.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QWidget>
#include <unistd.h>

namespace platform {

namespace {

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

bool isExecutableFile(const QFileInfo& info) {
    return info.isFile() && ::access(QFile::encodeName(info.absoluteFilePath()).constData(), X_OK) == 0;
}

// The desktop's own application folders: a launcher there was put there by the user or the system.
bool inApplicationFolder(const QFileInfo& entry) {
    const QString canonical = entry.canonicalFilePath();
    for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)) {
        const QString root = QFileInfo(folder).canonicalFilePath();
        if (!root.isEmpty() && canonical.startsWith(root + QLatin1Char('/')))
            return true;
    }
    return false;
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
    // Other schemes would hand stored text to whatever handler the desktop has for them; appstream://
    // is the software centre's page of an application.
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || address.host().isEmpty() ||
        (scheme != "http" && scheme != "https" && scheme != "appstream"))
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
        if (name.endsWith(QLatin1String(".desktop"))) {
            if (!info.isFile())
                return false;
            // As GNOME and KDE do: a launcher from elsewhere (a download, a mail) runs only once trusted.
            if (!inApplicationFolder(info) && !isExecutableFile(info))
                // TRANSLATORS: why a reminder's task was not run, ending "Dorvane did not run the task …: ".
                return refuse(info.absoluteFilePath(),
                              qtr("it is a launcher outside the application folders that is not "
                                  "marked as trusted (executable)"));
            return launchEntry(info.absoluteFilePath(), {});
        }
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
    // As file managers require: a script runs only when it may be run as a program, so a text file
    // that came with a reminder file does not run just because it starts with "#!".
    if (!isExecutableFile(info))
        return refuse(info.absoluteFilePath(), qtr("the script is not marked as executable"));
    return launcher_.startDetached(info.absoluteFilePath(), {});
}

bool WorkspaceQt::refuse(const QString& path, const QString& reason) {
    if (refused_)
        refused_(path, reason);
    return false;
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
