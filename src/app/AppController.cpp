#include "app/AppController.h"

#include "alerts/AlertWindows.h"
#include "app/AppFeatures.h"
#include "dates/Locality.h"
#include "i18n/Translate.h"
#include "mail/Notifier.h"
#include "platform/services/Clock.h"
#include "platform/services/Dialogs.h"
#include "platform/services/Log.h"
#include "platform/services/Power.h"
#include "platform/services/PreferencesStore.h"
#include "platform/services/Workspace.h"
#include "richtext/OldRichTextConversion.h"
#include "scheduling/StatusMenu.h"
#include "store/PasswordMove.h"
#include "store/RegisteredDefaults.h"
#include "sync/SyncNotices.h"

#include <cmath>
#include <exception>
#include <limits>
#include <string>
#include <string_view>

#ifndef DORVANE_VERSION
#error "DORVANE_VERSION must be defined by the build"
#endif

namespace app {

namespace {

constexpr double kTickSeconds = 1.0;
constexpr double kWaitAfterWakeSeconds = 20.0;
constexpr double kSaveSoonSeconds = 0.1;
// One day: 24 * 3600 seconds.
constexpr double kCalendarRefreshSeconds = 86400.0;

// The order in which the queue is written; the two lists beside the entries have no field.
constexpr std::array<const char*, store::kFieldCount + 2> kSaveOrder = {
    "reminderQueue",         "reminderDateTimeCreated",
    "reminderDateTimeFired", "reminderDateTimeModified",
    "reminderRecent",        "reminderUUID",
    "reminderDescriptions",  "reminderRTFs",
    "reminderTypes",         "reminderIntervals",
    "reminderSendEmail",     "reminderSendSMS",
    "reminderTasks",         "recentReminders",
    "reminderExtras",        "reminderOffsets",
    "iCalCalendars",         "importedUIDs",
};

// Finds the field stored under key. "recentReminders" and "iCalCalendars" have none and give
// nullopt, which saveDefaults() uses to tell them from the entry arrays.
std::optional<store::Field> fieldNamed(std::string_view key) {
    for (store::Field f : store::kAllFields)
        if (store::fieldName(f) == key)
            return f;
    return std::nullopt;
}

} // namespace

AppController::AppController(AppServices services)
    : s_(services), storeContext_{queue_, *this, s_.dialogs, s_.log, s_.clock, s_.prefs},
      sorter_(storeContext_), firing_{queue_,       s_.prefs, s_.clock,  s_.log,
                                      s_.workspace, s_.mail,  s_.alerts, s_.locality},
      tick_(firing_, *this, sorter_, s_.menu) {}

AppController::~AppController() {
    // The last changes of a burst still reach the disk however Dorvane ends. Only the disk: the sync
    // controller's delegate may be gone by now, so its notice is savePending()'s, before the teardown.
    if (saveTimer_) {
        cancelTimer(saveTimer_);
        try {
            saveDefaults();
        } catch (const std::exception& e) {
            s_.log.line(e.what());
        }
    }
    dates::setZoneLog({});
    s_.power.setHandlers({}, {});
    cancelTimer(clock_);
    cancelTimer(waitTimer_);
    cancelTimer(calendarTimer_);
    for (auto id : delayed_)
        s_.scheduler.cancel(id);
}

void AppController::init() {
    try {
        startUp();
    } catch (const std::exception& e) {
        s_.log.line(e.what());
    }
    delayed_.push_back(s_.scheduler.scheduleOnce(0.01, [this] {
        // Every start opens the window, but one at every login would nag: then the welcome sheet's
        // box decides.
        if (!s_.startedAtLogin || !s_.prefs.boolValue(store::kHidePreferencesAtLogin))
            prefs();
    }));
    delayed_.push_back(
        s_.scheduler.scheduleOnce(1.0, [this] { s_.sync.askUseiCloudIfFirstLaunchWithiCloudOn(); }));
}

void AppController::startUp() {
    // Zone rules are the system's, read now and again with the daily refresh and at wake (a move to
    // another zone, a tzdata update), never every tick.
    dates::setZoneLog([&log = s_.log](std::string_view line) { log.line(line); });
    dates::reloadZoneRules();
    s_.power.setHandlers([this] { willSleep(); }, [this] { didWake(); });
    tick_.wait = false;
    s_.prefs.registerDefaults(store::registeredDefaults());
    store::moveStoredPassword(s_.prefs, s_.credentials, s_.log);
    if (!s_.prefs.value("dataVersion")) {
        if (s_.oldRichTextScaler)
            richtext::convertOldRichText(s_.prefs, s_.log, *s_.oldRichTextScaler);
        else
            richtext::convertOldRichText(s_.prefs, s_.log);
    }
    s_.prefs.set("dataVersion", std::string(DORVANE_VERSION));
    s_.prefs.flush();
    loadQueue();
    queue_.syncArrays(s_.clock, s_.prefs, s_.log);

    s_.calendar.start();
    if (s_.prefs.boolValue("importEventsFromCalendar"))
        delayed_.push_back(s_.scheduler.scheduleOnce(3.0, [this] { s_.calendar.importCalendarEvents(); }));
    s_.prefsWindow.create();
    s_.menu.createStatusItem(s_.prefs.integerValue("clockoption"));
    startClock();
    updateMenu();
    calendarTimer_ = s_.scheduler.scheduleRepeating(kCalendarRefreshSeconds, [this] {
        dates::reloadZoneRules();
        s_.calendar.storeChanged();
    });
}

void AppController::startClock() {
    asleep_ = false;
    cancelTimer(clock_);
    everySecond_ = false;
    armClock();
}

namespace {

// The first whole minute of the wall clock after now.
plist::Date nextMinute(plist::Date now) {
    return plist::Date{std::floor(now.secondsSince2001 / 60.0) * 60.0 + 60.0};
}

} // namespace

void AppController::armClock() {
    if (asleep_)
        return;
    if (s_.menu.wantsEverySecond()) {
        if (!everySecond_) {
            cancelTimer(clock_);
            clock_ = s_.scheduler.scheduleRepeating(kTickSeconds, [this] { updateMenu(); });
            everySecond_ = true;
        }
        return;
    }
    const plist::Date now = s_.clock.now();
    const scheduling::TickPlan plan = tick_.plan();
    armWakeAlarm(plan);
    std::optional<plist::Date> at = plan.nextFiring;
    const auto sooner = [&at](plist::Date when) {
        if (!at || when < *at)
            at = when;
    };
    // A second after the tick that fired: the count beside the icon shows the new alerts, as before.
    if (plan.dueAgain || tick_.changedAtLastCheck())
        sooner(plist::Date{now.secondsSince2001 + kTickSeconds});
    // A time window opens just after its minute ("strictly between"), and the tool tip's countdowns
    // change on the minute: one wake a minute serves both.
    if (plan.heldBack)
        sooner(plist::Date{nextMinute(now).secondsSince2001 + 1.0});
    else if (plan.upcoming)
        sooner(nextMinute(now));
    cancelTimer(clock_);
    everySecond_ = false;
    armedFor_ = at;
    // Nothing ahead: only a clock change, a wake or a change of the queue brings the next tick.
    clock_ =
        s_.scheduler.scheduleAt(at.value_or(plist::Date{std::numeric_limits<double>::max() / 4}), [this] {
            clock_.reset();
            updateMenu();
        });
}

void AppController::armWakeAlarm(const scheduling::TickPlan& plan) {
    std::optional<plist::Date> wanted;
    if (s_.prefs.boolValue(store::kWakeForReminders) && !s_.power.wakeAlarmUnavailable())
        wanted = plan.nextFiring;
    if (wanted == wakeAlarm_)
        return;
    wakeAlarm_ = wanted;
    s_.power.setWakeAlarm(wanted);
}

void AppController::menuWatched() {
    if (asleep_ || everySecond_)
        return;
    cancelTimer(clock_);
    clock_ = s_.scheduler.scheduleRepeating(kTickSeconds, [this] { updateMenu(); });
    everySecond_ = true;
}

void AppController::refresh() {
    if (inTick_ || asleep_ || everySecond_)
        return;
    if (armedFor_ && *armedFor_ <= s_.clock.now() && clock_)
        return; // a tick is on its way
    cancelTimer(clock_);
    armedFor_ = s_.clock.now();
    clock_ = s_.scheduler.scheduleOnce(0, [this] {
        clock_.reset();
        updateMenu();
    });
}

void AppController::cancelTimer(std::optional<services::Scheduler::TimerId>& timer) {
    if (timer)
        s_.scheduler.cancel(*timer);
    // Emptying the id is what makes clockRunning() answer false once the clock is cancelled.
    timer.reset();
}

void AppController::hideAllAlerts() {
    s_.alerts.hideAllAlerts();
}
void AppController::showAllAlerts() {
    s_.alerts.showAllAlerts();
}
void AppController::bringToFront() {
    s_.workspace.bringToFront();
}
void AppController::setDataModificationDate() {
    s_.sync.setDataModificationDate();
}

void AppController::saveDefaults() {
    queue_.syncImportedUIDs();
    const store::ReminderQueue& q = queue_;
    for (const char* key : kSaveOrder) {
        const auto field = fieldNamed(key);
        if (!field) { // small lists, compared by the store itself
            s_.prefs.set(key,
                         std::string_view(key) == "recentReminders" ? q.recentReminders : iCalCalendars_);
            continue;
        }
        const store::EntryArray& array = q.array(*field);
        auto& saved = savedRevisions_[static_cast<std::size_t>(*field)];
        if (saved == array.revision())
            continue;
        s_.prefs.set(key, plist::Array(array.values()));
        saved = array.revision();
    }
    s_.prefs.flush();
    // Every change of the queue is saved: the sleeping clock learns of it here.
    refresh();
}

void AppController::saveSoon() {
    if (!saveTimer_)
        saveTimer_ = s_.scheduler.scheduleOnce(kSaveSoonSeconds, [this] {
            saveTimer_.reset();
            try {
                saveDefaults();
                setDataModificationDate();
            } catch (const std::exception& e) {
                s_.log.line(e.what());
            }
        });
}

void AppController::savePending() {
    if (!saveTimer_)
        return;
    cancelTimer(saveTimer_);
    saveDefaults();
    setDataModificationDate();
}

void AppController::changeClockIcon(const plist::Dictionary& userInfo) {
    const plist::Value* value = userInfo.find("value");
    if (!value || !value->isNumber())
        return;
    const std::int64_t option = value->asInteger();
    if (option >= 1 && option <= 4)
        s_.menu.changeClockIcon(option);
}

void AppController::willSleep() {
    // The queue as it is now, whatever the last tick saw (an open menu's ticks arm nothing; a change
    // may wait for its tick): the machine wakes for its next firing time.
    armWakeAlarm(tick_.plan());
    asleep_ = true;
    cancelTimer(clock_);
    everySecond_ = false;
}

void AppController::didWake() {
    dates::reloadZoneRules(); // a laptop often wakes in another zone
    tick_.wait = true;
    startClock();
    // A second wake within the wait starts the 20 s afresh.
    cancelTimer(waitTimer_);
    waitTimer_ = s_.scheduler.scheduleOnce(kWaitAfterWakeSeconds, [this] {
        waitTimer_.reset();
        setWait();
        if (!everySecond_)
            updateMenu(); // what came due while asleep fires now, not at a later minute
    });
}

void AppController::setWait() {
    s_.log.line("Set Wait to NO");
    tick_.wait = false;
}

AppController::TerminateReply AppController::applicationShouldTerminate() {
    std::string message;
    if (const std::int64_t alerts = s_.alerts.openAlertCount(); alerts >= 1) {
        // One alert reads "one"; every other count has the language's plural forms.
        message = alerts == 1 ? i18n::tr("You have one alert window open.")
                              : i18n::trn("You have %n alert windows open.",
                                          "You have %n alert windows open.", alerts);
    } else if (const std::int64_t mails = s_.mail.outgoingMailCount(); mails >= 1) {
        message = mails == 1 ? i18n::tr("You have one outgoing mail message.")
                             : i18n::trn("You have %n outgoing mail messages.",
                                         "You have %n outgoing mail messages.", mails);
    } else {
        return TerminateReply::terminateNow;
    }
    hideAllAlerts();
    const services::Button answer = s_.dialogs.ask(
        {i18n::tr("Are you sure you want to quit Dorvane?"), message, i18n::tr("No"), i18n::tr("Yes")});
    if (answer == services::Button::Alternate)
        return TerminateReply::terminateNow; // the alerts stay hidden while quitting
    showAllAlerts();
    return TerminateReply::terminateCancel;
}

} // namespace app
