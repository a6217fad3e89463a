#pragma once

#include "alerts/Snooze.h"
#include "app/AppFeatures.h"
#include "dates/Locality.h"
#include "editor/EditorContext.h"
#include "store/ReminderQueue.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace editor {
class EditorWindows;
class ReminderWindowController;
} // namespace editor
namespace services {
class Clock;
class Dialogs;
class Log;
class PreferencesStore;
class Scheduler;
} // namespace services

namespace app {

class AppController;

// Creating, changing and deleting reminders through the editor, and the new reminder of an alert's
// Remind Again. Each call runs the editor modally and writes the result when it has closed. The clock
// keeps ticking meanwhile, so an edited entry is found again by its identity before it is written, and
// an entry that has gone in the meantime is left alone (with a log line).
class ReminderEditingController : public ReminderEditing {
public:
    struct Services {
        services::Clock& clock;
        services::Scheduler& scheduler;
        services::Log& log;
        services::Dialogs& dialogs;
        services::PreferencesStore& prefs;
        editor::EditorWindows& windows;
        dates::Locality locality = {};
    };

    explicit ReminderEditingController(Services services) : s_(services) {}

    // The controller is made with this object among its services, so it is handed over afterwards.
    // Until then every call does nothing.
    void bind(AppController& controller) { controller_ = &controller; }

    void newReminder() override;
    void newReminderS(const std::string& text) override;
    void showReminder(std::int64_t index) override;
    void remindAgain(const std::string& text, const std::vector<std::uint8_t>& rtfData) override;
    // An alert's quick snooze: Remind Again's new reminder, as if Create had been pressed at once with
    // the chosen due date and the alert's boxes.
    void snooze(const alerts::SnoozeNotice& notice);

    // Adds a finished entry where the queue's order puts it, adds its text to the recent list when
    // asked, saves and tells the sync controller (at once, or with the next batch: a script's burst):
    // the one way in for every new reminder. False (logged) when it could not be added.
    enum class Saving { now, soon };
    bool addReminder(const store::ReminderEntry& entry, bool addToRecent, Saving saving = Saving::now);
    // The task a new reminder starts with: the default task when the settings give one.
    plist::Value newReminderTask() const;

private:
    editor::EditorContext context();
    void updateEntry(const std::string& uuid, std::size_t openedIndex,
                     const editor::ReminderWindowController& editor);
    void deleteEntry(const std::string& uuid, std::size_t openedIndex);
    // The entry's index now, or nothing (logged) when it has left the queue.
    std::optional<std::size_t> findAgain(const std::string& uuid, std::size_t openedIndex, const char* what);
    void saveAndNotify();

    Services s_;
    AppController* controller_ = nullptr;
};

} // namespace app
