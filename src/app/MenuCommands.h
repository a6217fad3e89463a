#pragma once

#include "platform/services/StatusItem.h"

#include <string>

namespace alerts {
class AlertWindows;
}
namespace print {
class Printing;
}
namespace services {
class Clipboard;
class Log;
class Workspace;
} // namespace services

namespace app {

class AppController;
class ReminderEditing;
class UserNotices;

// Carries out what the user chose in the status menu or pressed as a hot key.
class MenuCommands {
public:
    struct Targets {
        AppController& controller;
        ReminderEditing& editor;
        alerts::AlertWindows& alerts;
        services::Workspace& workspace;
        services::Clipboard& clipboard;
        services::Log& log;
        UserNotices& notices;
        std::string productPage; // build values: the maker's page and the store page
        std::string storePage;
        print::Printing* printing = nullptr; // "Print..." and "Print All Current Alerts"; none: not offered
    };

    explicit MenuCommands(Targets targets) : t_(std::move(targets)) {}

    void perform(const services::StatusItem::Choice& choice);
    // Hot keys 1 to 4: new reminder, show, hide and print all current alerts; others do nothing.
    void hotKey(int id);

    // Copy: the entry's styled text with its images, and its plain text for programs that take only that.
    void copyMenuItem(const std::string& reminderUUID);
    void deleteMenuItem(const std::string& reminderUUID);
    void showReminder(const std::string& reminderUUID);

private:
    bool sortChoice(menu::Action action);
    void openPage(const std::string& url);

    Targets t_;
};

} // namespace app
