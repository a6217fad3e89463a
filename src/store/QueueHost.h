#pragma once

namespace services {
class Clock;
class Dialogs;
class Log;
class PreferencesStore;
} // namespace services

namespace store {

class ReminderQueue;

// What the queue's operations need from the application controller that owns the queue.
class QueueHost {
public:
    virtual ~QueueHost() = default;

    virtual void hideAllAlerts() = 0;
    virtual void showAllAlerts() = 0;
    virtual void bringToFront() = 0;
    // Writes the queue to the preferences store.
    virtual void saveDefaults() = 0;
    // Tells the sync controller that the local data changed now.
    virtual void setDataModificationDate() = 0;
};

// Everything the store's user-facing operations act on and through.
struct StoreContext {
    ReminderQueue& queue;
    QueueHost& host;
    services::Dialogs& dialogs;
    services::Log& log;
    services::Clock& clock;
    services::PreferencesStore& prefs;
};

} // namespace store
