#pragma once

#include <string>

namespace services {

// Opening and running things for the user's tasks. Each call starts the work and returns at once,
// answering whether it could be started; nothing waits for an opened program or a script to end.
class Workspace {
public:
    virtual ~Workspace() = default;

    virtual bool openURL(const std::string& url) = 0;                  // default browser
    virtual bool openFileWithMusicPlayer(const std::string& path) = 0; // the desktop's music player
    virtual bool openFile(const std::string& path) = 0;                // the file's default application
    // A .desktop file (from elsewhere than the application folders only when executable, i.e. trusted),
    // a desktop-entry id ("org.gnome.Calculator") or an executable path.
    virtual bool launchApplication(const std::string& application) = 0;
    // A file the user may execute, started directly (no shell, no arguments); anything else is not run.
    virtual bool runScript(const std::string& path) = 0;
    // Brings the application's windows to the front, as far as the desktop allows.
    virtual void bringToFront() = 0;
};

} // namespace services
