#pragma once

#include "dates/Locality.h"

#include <cstdint>
#include <functional>
#include <string>

namespace alerts {
class AlertWindows;
}
namespace mail {
class Notifier;
}
namespace services {
class Clock;
class Log;
class PreferencesStore;
class Workspace;
} // namespace services
namespace store {
class ReminderQueue;
}

namespace scheduling {

// Everything a firing reads and acts through.
struct FiringContext {
    store::ReminderQueue& queue;
    services::PreferencesStore& prefs;
    const services::Clock& clock;
    services::Log& log;
    services::Workspace& workspace;
    mail::Notifier& mail;
    alerts::AlertWindows& alerts;
    dates::Locality locality; // empty: the user's zone and locale
    // Told of every entry that fires (its identity and text), after its alert has opened.
    std::function<void(const std::string& uuid, const std::string& text)> fired = {};
};

// Fires entry `index` or moves it on, in the fixed order: move on, restriction, once only, record,
// task, email, SMS, alert. True when the entry changed. A fault ends the firing with one log line;
// what was done before stays done.
bool doReminder(FiringContext& ctx, std::int64_t index);

// Whether the entry's restriction allows this moment, read from the stored copy of "reminderExtras"
// (saved after every change, so it is the queue's). Throws when it cannot decide.
bool checkExtra(FiringContext& ctx, std::int64_t index);

} // namespace scheduling
