#pragma once

#include "dates/Locality.h"
#include "plist/Value.h"
#include "store/ReminderQueue.h"

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace services {
class Clock;
class Log;
class PreferencesStore;
} // namespace services

namespace app {

class AppController;
class ReminderEditingController;

// Why a script's call was refused; nothing has changed.
struct ScriptError {
    enum class Kind {
        invalidArgs, // a bad date, an unknown option, a value of the wrong kind
        notFound,    // no reminder with that identity
        failed,      // the operation itself failed (logged)
    };
    Kind kind = Kind::invalidArgs;
    std::string message;
};

template <class T> using ScriptResult = std::variant<T, ScriptError>;

// One entry as a script sees it.
struct ScriptedReminder {
    std::string uuid;
    std::string text;
    std::string due;       // ISO 8601 with the local offset; "" when the entry has no date
    double dueSeconds = 0; // since the Unix epoch
    std::string repeat;    // as parseRepeat reads it: "none", "1d", "2h30m"
    bool fired = false;    // fired since it was created or last changed
};

// The due date as a script gives it: ISO 8601 text, or seconds since the Unix epoch.
using ScriptedDue = std::variant<std::string, double>;

// What scripts may do with the queue (the session bus interface and the command line over it). Every
// call checks all of its arguments before it changes anything, and adds and removes through the same
// steps as the editor: the recent list, saving, the sync notice.
class ScriptingController {
public:
    struct Services {
        AppController& controller;
        ReminderEditingController& editing;
        const services::Clock& clock;
        services::PreferencesStore& prefs;
        services::Log& log;
        dates::Locality locality = {};
    };

    explicit ScriptingController(Services services);
    ~ScriptingController();
    ScriptingController(const ScriptingController&) = delete;
    ScriptingController& operator=(const ScriptingController&) = delete;

    // Options: "repeat" (text, as parseRepeat reads it), "email" and "sms" (booleans; the global settings
    // when absent, as in the editor), "task" (a dictionary: "type" one of url, play, file, application,
    // script, and "path"). Returns the new entry's identity.
    ScriptResult<std::string> addReminder(const std::string& text, const ScriptedDue& due,
                                          const plist::Dictionary& options);
    std::vector<ScriptedReminder> listReminders() const;
    std::optional<ScriptError> removeReminder(const std::string& uuid);
    // Changes: "text" (text, not blank; the reminder's styling goes with its old text), "due" (ISO 8601
    // text or seconds since the Unix epoch, as addReminder takes it; the reminder fires again at its new
    // date), and the options of addReminder. At least one; every one checked before anything changes.
    std::optional<ScriptError> editReminder(const std::string& uuid, const plist::Dictionary& changes);

    // Called with the identity and text of every entry that fires.
    void setFiredHandler(std::function<void(const std::string& uuid, const std::string& text)> handler);

private:
    ScriptResult<plist::Date> dueDate(const ScriptedDue& due) const;
    // Reads one option of addReminder into the entry; an error naming the known keys for any other.
    std::optional<ScriptError> readOption(const std::string& key, const plist::Value& value,
                                          store::ReminderEntry& entry, const char* known) const;

    Services s_;
    std::function<void(const std::string&, const std::string&)> fired_;
};

} // namespace app
