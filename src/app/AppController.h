#pragma once

#include "app/AppServices.h"
#include "platform/services/Scheduler.h"
#include "plist/Value.h"
#include "scheduling/ClockTick.h"
#include "scheduling/Firing.h"
#include "store/QueueHost.h"
#include "store/QueueSort.h"
#include "store/ReminderQueue.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace app {

// The centre of the program: owns the reminder queue, the display settings and the clock, starts
// everything, writes the queue after every change, and answers the quit question.
// Everything runs on the main thread.
class AppController : public store::QueueHost {
public:
    explicit AppController(AppServices services);
    ~AppController() override;
    AppController(const AppController&) = delete;
    AppController& operator=(const AppController&) = delete;

    // Start-up: settings, old data, the queue, the status item, the clock and one tick at once; the
    // preferences window 0.01 s later and the sync question 1 s later.
    void init();

    // store::QueueHost
    void hideAllAlerts() override;
    void showAllAlerts() override;
    void bringToFront() override;
    // Writes the queue to the preferences store and flushes. Arrays unchanged since they were last
    // stored are skipped, so saving every second costs nothing when nothing changed.
    void saveDefaults() override;
    void setDataModificationDate() override;
    // Both of the above for a change that may come in a burst (a script's calls): done 0.1 s after the
    // first change, once for all the changes until then, so a burst saves ten times a second rather
    // than at every change. Pending work is done by savePending(), which quitting calls.
    void saveSoon();
    void savePending();
    bool savePendingSoon() const { return saveTimer_.has_value(); }

    enum class TerminateReply { terminateNow, terminateCancel };
    TerminateReply applicationShouldTerminate();

    // Sleep and wake, as the Power service reports them.
    void willSleep();
    void didWake();
    void setWait();

    // The clock's action and the operations around firing. After each tick the clock is armed again:
    // every second while someone sees the countdowns, else for the earliest instant the queue has
    // something to do (a firing time, a minute for the tool tip's countdowns), or a clock change.
    void updateMenu();
    // The menu is about to show: its countdowns go live at once.
    void menuWatched();
    // Something the tick reads changed outside a tick (a setting, an entry): a tick runs soon and arms
    // the clock for the new state.
    void refresh();
    bool doReminder(std::int64_t index);
    bool checkExtra(std::int64_t index);
    bool doTask(const plist::Value& task);
    void resetRecent(std::int64_t index);
    void recentReminder(std::int64_t tag);
    void clearRecent();
    void removeReminder(std::int64_t index);
    void clearQueue();

    // The application's notices: "ChangeClockIcon" with "value" the chosen icon (1 to 4; others
    // change nothing).
    void changeClockIcon(const plist::Dictionary& userInfo);

    // Menu actions.
    void prefs();
    void about();
    void help();
    void setShowItemIndex();
    void setShowRichText();
    void truncateReminders();
    void setShowRuler();
    void quit();
    void importCalendarEventsPrefs();
    void chooseAndSaveReminders();
    void chooseAndOpenReminders();
    // "Import Mac Preferences...", and the same for a file named on the command line: after the user's
    // confirmation the queue, the recent list and the settings come from the Mac's preferences file.
    void chooseAndImportMacPreferences();
    void importMacPreferences(const std::string& path);
    // The desktop's open-document request (a .dorvane file opened from the file manager); always true.
    bool applicationOpenFile(const std::string& path);
    // Files handed over together: one question, for the last readable one.
    void applicationOpenFiles(const std::vector<std::string>& paths);

    // Told of every entry that fires, with its identity and text.
    void setFiredHandler(std::function<void(const std::string& uuid, const std::string& text)> handler) {
        firing_.fired = std::move(handler);
    }

    store::ReminderQueue& queue() { return queue_; }
    const store::ReminderQueue& queue() const { return queue_; }
    store::QueueSorter& sorter() { return sorter_; }
    plist::Array& iCalCalendars() { return iCalCalendars_; }
    bool showItemIndex() const { return showItemIndex_; }
    bool showRichText() const { return showRichText_; }
    bool truncatesReminders() const { return truncateReminders_; }
    bool sendEmail() const { return sendEmail_; }
    bool waiting() const { return tick_.wait; }
    bool clockRunning() const { return clock_.has_value(); }
    // The instant the sleeping clock is armed for; nothing while it ticks every second or is stopped.
    std::optional<plist::Date> clockArmedFor() const { return everySecond_ ? std::nullopt : armedFor_; }

private:
    void startUp();
    void loadQueue();
    // The settings this controller keeps at hand, read again from the store.
    void loadSettings();
    // After an import: the kept settings, the tray icon and the menu follow the new values at once.
    void settingsImported();
    void startClock();
    void armClock();
    // The machine's wake-up clock follows the next firing time while "wakeForReminders" is on.
    void armWakeAlarm(const scheduling::TickPlan& plan);
    void cancelTimer(std::optional<services::Scheduler::TimerId>& timer);

    AppServices s_;
    store::ReminderQueue queue_;
    plist::Array iCalCalendars_;
    store::StoreContext storeContext_;
    store::QueueSorter sorter_;
    scheduling::FiringContext firing_;
    scheduling::ClockTick tick_;

    bool showItemIndex_ = false;
    bool showRichText_ = true;
    bool truncateReminders_ = true;
    bool sendEmail_ = false;

    std::optional<services::Scheduler::TimerId> clock_;
    bool everySecond_ = false;            // clock_ is the one-second repeating tick
    std::optional<plist::Date> armedFor_; // else the instant it waits for
    bool asleep_ = false;
    std::optional<plist::Date> wakeAlarm_;
    bool inTick_ = false;
    std::optional<services::Scheduler::TimerId> waitTimer_;
    std::optional<services::Scheduler::TimerId> calendarTimer_;
    std::optional<services::Scheduler::TimerId> saveTimer_;
    std::vector<services::Scheduler::TimerId> delayed_;
    // The revision of each queue array when it was last stored (see EntryArray::revision).
    std::array<std::optional<std::uint64_t>, store::kFieldCount> savedRevisions_;
};

} // namespace app
