#pragma once

#include "platform/services/Workspace.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>

namespace platform {

// What the workspace hands to the desktop: a program started on its own, or an address opened by the
// desktop's default handler. Tests record these instead of starting anything.
class Launcher {
public:
    virtual ~Launcher() = default;
    // Starts program with exactly these arguments (no shell), not waiting for it.
    virtual bool startDetached(const QString& program, const QStringList& arguments) = 0;
    virtual bool openUrl(const QUrl& url) = 0;
};

// The real one: QProcess with stdin on /dev/null and the home folder as working folder;
// QDesktopServices for addresses.
class DesktopLauncher : public Launcher {
public:
    bool startDetached(const QString& program, const QStringList& arguments) override;
    bool openUrl(const QUrl& url) override;
};

class WorkspaceQt : public services::Workspace {
public:
    WorkspaceQt(); // with a DesktopLauncher
    explicit WorkspaceQt(Launcher& launcher);

    // Web addresses only (http, https); text without a scheme is taken as a web address.
    bool openURL(const std::string& url) override;
    // The default player for the file's audio type (or for MP3 when the file is not audio); when none
    // can be started, the file's default application.
    bool openFileWithMusicPlayer(const std::string& path) override;
    bool openFile(const std::string& path) override;
    bool launchApplication(const std::string& application) override;
    // Only a file the user may execute, started directly (the kernel reads its "#!" line).
    bool runScript(const std::string& path) override;
    void bringToFront() override;

    // Told when a task is not run for the user's safety (not when its file is simply missing).
    using Refusal = std::function<void(const QString& path, const QString& reason)>;
    void setRefusalHandler(Refusal handler) { refused_ = std::move(handler); }

private:
    bool launchEntry(const QString& file, const QStringList& files);
    bool refuse(const QString& path, const QString& reason);

    std::unique_ptr<Launcher> owned_;
    Launcher& launcher_;
    Refusal refused_;
};

} // namespace platform
