#pragma once

#include "calendar/CalendarSide.h"

#include <cstdint>
#include <string>
#include <vector>

// The parts of start-up and the menu actions that belong to windows and features of their own. Each is a
// small interface so that every step runs today and a feature plugs in when it exists.

namespace app {

// The preferences window controller.
class PreferencesWindow {
public:
    virtual ~PreferencesWindow() = default;
    // Made and filled from the settings once, during start-up, after the defaults are registered.
    virtual void create() {}
    virtual void showTheWindow() = 0;
    virtual void importCalendarEvents() = 0;
    // The sync state, for the window's picture of it.
    virtual void iCloudStateChanged(const std::string& state) { (void)state; }
    // The settings were replaced (an import): the window shows them, so a later save keeps them.
    virtual void settingsReplaced() {}
};

// The application object of the platform.
class Application {
public:
    virtual ~Application() = default;
    virtual void showAboutPanel() = 0;
    // The user's guide, shipped with the program (it needs no network).
    virtual void showHelp() = 0;
    // Asks to quit; the platform then asks AppController::applicationShouldTerminate.
    virtual void terminate() = 0;
};

// Creating reminders through the editor.
class ReminderEditing {
public:
    virtual ~ReminderEditing() = default;
    // Opens the editor for a new reminder with the text filled in.
    virtual void newReminderS(const std::string& text) = 0;
    // An empty editor for a new reminder.
    virtual void newReminder() {}
    // The editor on entry index, to change or delete it.
    virtual void showReminder(std::int64_t index) { (void)index; }
    // An alert's Remind Again: a new reminder from its text and rich text. Returns when the editor has
    // closed; the caller then removes its alert.
    virtual void remindAgain(const std::string& text, const std::vector<std::uint8_t>& rtfData) {
        (void)text;
        (void)rtfData;
    }
};

class NullPreferencesWindow : public PreferencesWindow {
public:
    void showTheWindow() override {}
    void importCalendarEvents() override {}
};

class NullApplication : public Application {
public:
    void showAboutPanel() override {}
    void showHelp() override {}
    void terminate() override {}
};

class NullReminderEditing : public ReminderEditing {
public:
    void newReminderS(const std::string&) override {}
};

} // namespace app
