#pragma once

#include "platform/services/LoginItems.h"

#include <QString>

namespace platform {

// Start at login through an XDG autostart entry, dorvane.desktop in the autostart folder, which every
// Linux desktop reads at login. The entry starts this very program with --autostart, so a start at
// login can be told from one the user made.
class LoginItemsQt : public services::LoginItems {
public:
    // The folder the entries live in and the program they start.
    LoginItemsQt(QString autostartFolder, QString program);

    bool isLoginItem() const override;
    std::optional<std::string> setLoginItem(bool on) override;

    // $XDG_CONFIG_HOME/autostart (by default ~/.config/autostart).
    static QString defaultFolder();
    QString entryPath() const;
    // The entry's text for a program; nothing when the path cannot be written into an entry (a line
    // break or another control character in it).
    static std::optional<QString> entryText(const QString& program);
    // One argument of an Exec line, quoted and escaped as the Desktop Entry Specification asks.
    static QString execArgument(const QString& argument);

private:
    QString folder_;
    QString program_;
};

} // namespace platform
