/*
 * Checks how calendar events become reminders: how an event is identified, which events a reading
 * covers, and what a later reading does to reminders already in the queue. The store answers
 * through posted work, so a test sets the fake store's events, asks for an import, runs that work
 * and then looks at the queue, the summary and the log. What happens to a reminder turns on
 * whether its event is still listed, whether the reading was complete, and whether the reminder
 * has fired or been edited. The last tests cover the fetch window across time zones and the timers
 * of the calendar sources.
 */
#include "calendar/CalendarImport.h"

#include "FakeCalendarStore.h"
#include "ManualClock.h"
#include "ManualScheduler.h"
#include "MemoryPreferencesStore.h"
#include "RecordingLog.h"
#include "ScriptedDialogs.h"
#include "calendar/CalendarSources.h"
#include "calendar/ImportedEvents.h"
#include "dates/PlainDate.h"
#include "store/QueueHost.h"
#include "store/ReminderQueue.h"

#include <gtest/gtest.h>

using namespace testing_support;
using services::CalendarEvent;

namespace {

// 2024-06-03 10:00:00 UTC, a Monday.
constexpr double kNow = 739101600.0;
constexpr double kHour = 3600.0;
constexpr double kDay = 86400.0;

plist::Date at(double offset) {
    return plist::Date{kNow + offset};
}

CalendarEvent event(std::string id, double startOffset, std::string title,
                    std::optional<std::string> notes = std::nullopt) {
    return CalendarEvent{std::move(title), std::move(notes), at(startOffset),
                         at(-30 * kDay),   std::move(id),    "cal-1"};
}

struct Host : store::QueueHost {
    void hideAllAlerts() override {}
    void showAllAlerts() override {}
    void bringToFront() override {}
    void saveDefaults() override { ++saves; }
    void setDataModificationDate() override { ++modifications; }
    int saves = 0;
    int modifications = 0;
};

class CalendarImportTest : public ::testing::Test {
protected:
    explicit CalendarImportTest(std::string zone = "Europe/Berlin")
        : clock(at(0)), scheduler(clock), store(scheduler),
          import({clock, scheduler, log, dialogs, prefs, store, {std::move(zone), "en_US"}}) {
        import.bind(queue, host);
        // Access counts as granted already, so an import does not stop to ask; the test of that
        // question removes this value again. The second setting lets a change notice import as
        // well.
        prefs.set("calendarAccessGranted", true);
        prefs.set("importEventsFromCalendar", true);
    }

    // The list refreshed as the store now stands, then applied.
    std::string importNow() {
        std::string summary;
        import.importNow([&](const std::string& s) { summary = s;
    });
    // The store's answer arrives here, and only then does the callback fill summary. Returning
    // earlier would give an empty text and leave the callback with a reference to a dead local.
    scheduler.runPosted();
    return summary;
} std::string text(std::size_t i) const {
    return std::as_const(queue.reminderDescriptions)[i].asString();
}
plist::Date due(std::size_t i) const {
    return std::as_const(queue.reminderQueue)[i].asDate();
}
std::string uid(std::size_t i) const {
    return std::as_const(queue.importedUIDs)[i].asString();
}

// Built in this order and destroyed in reverse: the scheduler needs the clock, the store needs the
// scheduler, and the import, which is handed most of them, comes last and goes first.
ManualClock clock;
ManualScheduler scheduler;
RecordingLog log;
ScriptedDialogs dialogs;
MemoryPreferencesStore prefs;
FakeCalendarStore store;
store::ReminderQueue queue;
Host host;
calendar::CalendarImport import;
}; // namespace

long countIn(const RecordingLog& log, std::string_view fragment) {
    return std::count_if(log.lines.begin(), log.lines.end(),
                         [&](const std::string& l) { return l.find(fragment) != std::string::npos; });
}

// Builds the expected text with the program's own function, so the tests fix the counts but not
// the wording.
std::string summaryOf(long imported, long updated) {
    return calendar::importSummary({imported, updated});
}

} // namespace

// The parts are identifier, creation, start and title, joined by dashes. Fractions are cut
// downwards: 0.75 seconds past ten stays 10:00:00, and -1.5 becomes -2, which is 23:59:58 on the
// last day of 2000. A missing creation date still takes up its place, as (null).
TEST(ImportedUID, DatesInUTCAndAbsentParts) {
    CalendarEvent e{"Dentist", std::nullopt, plist::Date{kNow + 0.75}, plist::Date{0}, "ABC-1", "c"};
    EXPECT_EQ(calendar::importedUID(e), "ABC-1-2001-01-01 00:00:00 +0000-2024-06-03 10:00:00 +0000-Dentist");
    e.creationDate.reset();
    e.startDate = plist::Date{-1.5}; // fractions go down, before the reference date too
    EXPECT_EQ(calendar::importedUID(e), "ABC-1-(null)-2000-12-31 23:59:58 +0000-Dentist");
    EXPECT_EQ(calendar::dateDescription(plist::Date{-978307200.0 - 86400.0 * 365}),
              "1969-01-01 00:00:00 +0000");
}

TEST(ImportedUID, TextWithAndWithoutNotes) {
    EXPECT_EQ(calendar::reminderText(event("a", 0, "Standup")), "Calendar: Standup");
    EXPECT_EQ(calendar::reminderText(event("a", 0, "Standup", "Room 4\nBring <b>notes</b>")),
              "Calendar: Standup\n\nRoom 4\nBring <b>notes</b>");
}

TEST_F(CalendarImportTest, NewEventsBecomeRegularRemindersAtTheEnd) {
    prefs.set("sendEmail", true);
    store.events = {event("a", 2 * kHour, "Dentist", "Bring the card"), event("b", kDay, "Standup")};
    EXPECT_EQ(importNow(), summaryOf(2, 0));
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_EQ(text(0), "Calendar: Dentist\n\nBring the card");
    EXPECT_EQ(text(1), "Calendar: Standup");
    EXPECT_EQ(due(0), at(2 * kHour));
    // The identity joins a prefix, the source, the calendar and the event's own identifier. Start
    // and title are not in it, which lets a waiting reminder follow an event that is moved or
    // renamed.
    EXPECT_EQ(uid(1), "calendar|fake|cal-1|b");
    const store::ReminderEntry e = queue.entry(0);
    EXPECT_EQ(e.type, plist::Value("regular"));
    EXPECT_EQ(e.sendEmail, plist::Value(true));
    EXPECT_EQ(e.sendSMS, plist::Value(false));
    EXPECT_EQ(e.dateTimeCreated, plist::Value(at(0)));
    // The distant past marks a reminder that has not fired; later readings treat fired ones as
    // history.
    EXPECT_EQ(e.dateTimeFired, plist::Value(store::kDistantPast));
    EXPECT_EQ(host.saves, 1);
    EXPECT_EQ(host.modifications, 1);
    EXPECT_TRUE(log.anyContains("Imported calendar event: "));
}

// The second number counts events matched to a reminder, changed or not. The log is stricter and
// reports an update only when something differs.
TEST_F(CalendarImportTest, ASecondRunCountsEveryEventAsUpdated) {
    store.events = {event("a", kHour, "One"), event("b", kDay, "Two")};
    importNow();
    EXPECT_EQ(importNow(), summaryOf(0, 2));
    EXPECT_EQ(queue.size(), 2u);
    // Each event is logged once when imported, and again only when it changes.
    EXPECT_EQ(countIn(log, "Imported calendar event: "), 2);
    EXPECT_FALSE(log.anyContains("Calendar event updates: "));
    store.events[1].title = "Two, later";
    importNow();
    EXPECT_EQ(countIn(log, "Calendar event updates: "), 1);
}

// Generated feeds stamp each answer anew (DTSTAMP, no CREATED): the stamp is no part of the identity.
TEST_F(CalendarImportTest, ANewStampAtEveryReadingMakesNoSecondReminder) {
    store.events = {event("bins", kDay, "Generated: bin collection")};
    importNow();
    for (int i = 1; i <= 3; ++i) {
        clock.advance(kHour);
        store.events[0].creationDate = at(i * kHour);
        EXPECT_EQ(importNow(), summaryOf(0, 1));
    }
    EXPECT_EQ(queue.size(), 1u);
}

// Entries imported by an earlier version (the UID with creation and start) are carried over once: the
// first takes the new identity, the copies its changing stamp made go, and nothing is imported twice.
TEST_F(CalendarImportTest, EntriesOfTheEarlierIdentityAreCarriedOverOnce) {
    CalendarEvent e = event("bins@feed", kDay, "Generated: bin collection");
    store::ReminderEntry old = store::newReminderEntry(at(-kDay));
    old.dueDate = e.startDate;
    old.description = calendar::reminderText(e);
    old.rtf = plist::Data{};
    // Two copies of one event with stamps an hour apart, as two readings of such a feed would
    // leave them.
    for (int i = 0; i < 2; ++i) {
        CalendarEvent stamped = e;
        stamped.creationDate = at(-kDay + i * kHour);
        old.importedUID = calendar::importedUID(stamped);
        queue.append(old);
    }
    store::ReminderEntry mine = store::newReminderEntry(at(-kDay));
    mine.description = "Mine";
    mine.importedUID = std::string();
    queue.append(mine);
    store.events = {e};
    // Of the two copies, the first is counted as updated and the second as removed.
    EXPECT_EQ(importNow(), summaryOf(0, 1) + " 1 removed: their events are gone.");
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_EQ(uid(0), "calendar|fake|cal-1|bins@feed");
    EXPECT_EQ(text(1), "Mine");
    EXPECT_EQ(importNow(), summaryOf(0, 1));
    EXPECT_EQ(queue.size(), 2u);
}

TEST(ImportedUID, TheEventIdentifierInsideAnEarlierUID) {
    // Identifier and title both contain dashes, so cutting at the first dash would yield only "A".
    // The identifier also ends in a date of its own, which must not be taken for the creation
    // date.
    CalendarEvent e{"Dentist - check-up", std::nullopt,           plist::Date{kNow},
                    plist::Date{0},       "A-1/20240603T100000Z", "c"};
    EXPECT_EQ(calendar::legacyEventIdentifier(calendar::importedUID(e)), "A-1/20240603T100000Z");
    e.creationDate.reset();
    EXPECT_EQ(calendar::legacyEventIdentifier(calendar::importedUID(e)), "A-1/20240603T100000Z");
    EXPECT_FALSE(calendar::legacyEventIdentifier("calendar|s|c|A-1"));
    EXPECT_FALSE(calendar::legacyEventIdentifier("free text - 2024"));
}

// An event deleted or moved away in a source that answered in full takes its waiting reminder with it,
// unless the user edited that reminder since the import wrote it; a failed reading removes nothing.
TEST_F(CalendarImportTest, AReminderWhoseEventIsGoneGoesUnlessEdited) {
    // Four events for four fates: Dentist is removed, Gym is kept because it was edited, Call
    // stays in the calendar, and Fired is kept as history.
    store.events = {event("a", kHour, "Dentist"), event("b", 2 * kHour, "Gym"), event("c", 3 * kHour, "Call"),
                    event("d", 4 * kHour, "Fired")};
    importNow();
    ASSERT_EQ(queue.size(), 4u);
    queue.reminderDateTimeFired[3] = at(-10); // a fired entry is history and stays
    clock.advance(60);
    const auto all = store.events;
    store.error = "server not found";
    store.events.clear();
    importNow();
    EXPECT_EQ(queue.size(), 4u) << "a failed reading removes nothing";
    store.events = {event("c", 3 * kHour, "Call")};
    store.complete = false;
    importNow();
    EXPECT_EQ(queue.size(), 4u) << "nor does a partial one";
    store.complete = true;

    clock.advance(60);
    queue.reminderDescriptions[1] = "Gym, bring shoes"; // edited after the import wrote it
    // Later than the imports at 0 and 60 seconds, so the entry reads as changed since the import
    // wrote it.
    queue.reminderDateTimeModified[1] = at(120);

    store.error.clear();
    store.events = {event("c", 3 * kHour, "Call")};
    EXPECT_EQ(importNow(), summaryOf(0, 1) + " 1 removed: their events are gone.");
    ASSERT_EQ(queue.size(), 3u);
    EXPECT_EQ(text(0), "Gym, bring shoes");
    EXPECT_EQ(text(1), "Calendar: Call");
    EXPECT_EQ(text(2), "Calendar: Fired");
    EXPECT_EQ(countIn(log, "Kept the edited reminder \"Gym, bring shoes\""), 1);
    // Without an identity the entry has no tie to the calendar, so later readings pass it over and
    // the log line is not repeated.
    EXPECT_EQ(uid(0), "") << "now the user's own";
    clock.advance(60);
    importNow();
    EXPECT_EQ(queue.size(), 3u);
    EXPECT_EQ(countIn(log, "Kept the edited reminder"), 1) << "logged once, not at every reading";
    EXPECT_TRUE(log.anyContains("Removed the reminder \"Calendar: Dentist\""));
}

// A series moved by an hour: its occurrences are new ones, the old ones go; never both.
TEST_F(CalendarImportTest, AMovedSeriesKeepsOneReminderPerOccurrence) {
    const auto series = [&](double hourOffset) {
        std::vector<CalendarEvent> list;
        for (int d = 1; d <= 3; ++d) {
            CalendarEvent e = event("s", d * kDay + hourOffset * kHour, "Class");
            // Each occurrence carries its start in its identifier, so moving the series gives
            // three identifiers the queue does not know and leaves the three it does know without
            // an event.
            e.eventIdentifier = "s/" + calendar::dateDescription(e.startDate);
            list.push_back(e);
        }
        return list;
    };
    store.events = series(0);
    importNow();
    store.events = series(1);
    EXPECT_EQ(importNow(), summaryOf(3, 0) + " 3 removed: their events are gone.");
    ASSERT_EQ(queue.size(), 3u);
    EXPECT_EQ(due(0), at(kDay + kHour));
}

TEST_F(CalendarImportTest, TheSummaryNamesASourceThatCouldNotBeRead) {
    store.events = {event("a", kHour, "Dentist")};
    importNow();
    store.error = "wrong user name or password";
    const std::string summary = importNow();
    EXPECT_NE(summary.find("Fake calendars could not be read: wrong user name or password."),
              std::string::npos)
        << summary;
    // Compares only the last paragraph, the one with the counts, because the failure text stands
    // before it. Dentist still counts as updated, since the earlier list stays in force.
    EXPECT_TRUE(summary.ends_with(summaryOf(0, 1).substr(summaryOf(0, 1).rfind("\n\n")))) << summary;
}

// A source the user removed: asked once, its unedited waiting reminders go; edited and fired ones stay.
TEST_F(CalendarImportTest, ARemovedSourcesRemindersGoWhenTheUserAgrees) {
    store.events = {event("a", kHour, "Dentist"), event("b", 2 * kHour, "Gym")};
    importNow();
    clock.advance(60);
    dialogs.answerNext(services::Button::Alternate);
    import.sourceRemoved("fake", "Fake calendars");
    EXPECT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(queue.size(), 2u) << "kept when the user says so";
    importNow(); // added again
    clock.advance(60);
    // The test sets no modification time with it: the filled rich text alone must be enough to
    // keep this reminder.
    queue.reminderRTFs[1] = plist::Data{1, 2, 3}; // edited: rich text of the user's
    dialogs.answerNext(services::Button::Default);
    import.sourceRemoved("fake", "Fake calendars");
    ASSERT_EQ(dialogs.asked.size(), 2u);
    EXPECT_NE(dialogs.asked[1].title.find("Fake calendars"), std::string::npos);
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(std::as_const(queue.reminderRTFs)[0].asData().size(), 3u);
    import.sourceRemoved("fake", "Fake calendars");
    EXPECT_EQ(dialogs.asked.size(), 2u) << "nothing left to ask about";
}

// An edit protects a reminder from removal, not from being overwritten. While the event is still
// listed, text, due time and rich text go back to what the event gives, and the modification time
// becomes that of the import, 60 seconds on.
TEST_F(CalendarImportTest, ImportPutsBackAnEditedEntry) {
    store.events = {event("a", kHour, "Dentist")};
    importNow();
    queue.reminderDescriptions[0] = "my own words";
    queue.reminderQueue[0] = at(5 * kHour);
    queue.reminderRTFs[0] = plist::Data{1, 2, 3};
    clock.advance(60);
    importNow();
    EXPECT_EQ(text(0), "Calendar: Dentist");
    EXPECT_EQ(due(0), at(kHour));
    EXPECT_TRUE(std::as_const(queue.reminderRTFs)[0].asData().empty());
    EXPECT_EQ(std::as_const(queue.reminderDateTimeModified)[0].asDate(), at(60));
}

TEST_F(CalendarImportTest, ADeletedEntryComesBackWhileItsEventIsInTheWindow) {
    store.events = {event("a", kHour, "Dentist")};
    importNow();
    // Deletions are not remembered: the event finds no matching reminder and is imported as new.
    queue.remove(0);
    EXPECT_EQ(importNow(), summaryOf(1, 0));
    EXPECT_EQ(queue.size(), 1u);
}

TEST_F(CalendarImportTest, OnlyEventsFromNowToOneWeekLater) {
    // The end of the window is exclusive: an event one second short of seven days is imported, one
    // at exactly seven days is not.
    store.events = {event("past", -kHour, "Gone"), event("soon", 30, "Soon"),
                    event("edge", 7 * kDay - 1, "Last"), event("late", 7 * kDay, "Too late")};
    importNow();
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_EQ(text(0), "Calendar: Soon");
    EXPECT_EQ(text(1), "Calendar: Last");
}

TEST_F(CalendarImportTest, EventsThatStartedWhileTheStoreAnsweredAreSkipped) {
    // The first event is ten seconds ahead when the store is asked and ten seconds past when it
    // answers, so the start has to be checked against the clock again on arrival.
    store.events = {event("a", 10, "Starting"), event("b", kHour, "Later")};
    import.importNow([](const std::string&){});
    clock.advance(20); // the answer arrives after the first event began
    scheduler.runPosted();
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(text(0), "Calendar: Later");
}

// A store that could not be read keeps the earlier list (as an empty one once did); one that answered
// in full with no events has none.
TEST_F(CalendarImportTest, AFailedReadingKeepsTheEarlierList) {
    store.events = {event("a", kHour, "Dentist")};
    importNow();
    store.events.clear();
    store.error = "server not found";
    queue.remove(0);
    // The sentence about the source goes just before the counts: rfind finds the last blank line,
    // and + 2 steps over its two line breaks. The one new reminder comes from the kept list, as
    // its entry was removed above.
    EXPECT_EQ(importNow(), summaryOf(1, 0).insert(summaryOf(1, 0).rfind("\n\n") + 2,
                                                  "Fake calendars could not be read: server not found.\n\n"));
    EXPECT_EQ(import.eventRows().size(), 1u);
    store.error.clear();
    importNow();
    EXPECT_EQ(import.eventRows().size(), 0u);
}

TEST_F(CalendarImportTest, NeverFilledListImportsNothingAndSavesNothing) {
    EXPECT_EQ(importNow(), summaryOf(0, 0));
    EXPECT_EQ(host.saves, 0);
}

// The event moved or renamed: the waiting entry follows it instead of a second one appearing.
TEST_F(CalendarImportTest, AMovedOrRenamedEventUpdatesItsWaitingEntry) {
    store.events = {event("a", kHour, "Dentist"), event("b", 2 * kHour, "Gym")};
    importNow();
    store.events[0].startDate = at(3 * kHour);
    store.events[1].title = "Gym with Sam";
    EXPECT_EQ(importNow(), summaryOf(0, 2));
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_EQ(due(0), at(3 * kHour));
    EXPECT_EQ(uid(0), "calendar|fake|cal-1|a");
    EXPECT_EQ(text(1), "Calendar: Gym with Sam");
    EXPECT_EQ(importNow(), summaryOf(0, 2));
}

TEST_F(CalendarImportTest, AFiredEntryStaysWhenItsEventMoves) {
    store.events = {event("a", kHour, "Dentist")};
    importNow();
    // A fired reminder is no longer matched to its event. The moved event is therefore imported
    // anew: the old entry keeps its due time of one hour, and a second is added at four.
    queue.reminderDateTimeFired[0] = at(10);
    store.events[0].startDate = at(4 * kHour);
    EXPECT_EQ(importNow(), summaryOf(1, 0));
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_EQ(due(0), at(kHour));
    EXPECT_EQ(due(1), at(4 * kHour));
}

TEST_F(CalendarImportTest, StartUpImportWaitsForTheFirstRefresh) {
    store.events = {event("a", kHour, "Dentist")};
    import.start();
    import.importCalendarEvents(); // the 3 s timer fired before the store answered
    // The early request is not lost: nothing is imported yet, but the import runs as soon as the
    // first list arrives.
    EXPECT_EQ(queue.size(), 0u);
    scheduler.runPosted();
    EXPECT_EQ(queue.size(), 1u);
}

TEST_F(CalendarImportTest, ChangeNoticeImportsOnlyWhenTheSettingIsOn) {
    import.start();
    scheduler.runPosted();
    store.events = {event("a", kHour, "Dentist")};
    int reloads = 0;
    import.setTablesChanged([&] { ++reloads;
});
prefs.set("importEventsFromCalendar", false);
store.changed();
scheduler.runPosted();
EXPECT_EQ(queue.size(), 0u);
// The setting governs only the import; with it off, the tables are still refreshed and the notice
// is still logged.
EXPECT_EQ(reloads, 1);
EXPECT_TRUE(log.contains("Dorvane updated from Calendar."));
prefs.set("importEventsFromCalendar", true);
store.changed();
scheduler.runPosted();
EXPECT_EQ(queue.size(), 1u);
EXPECT_FALSE(store.fetches.back().reload) << "the notice comes from a reading; no second one";

// The daily timer reads the sources again.
store.events.push_back(event("b", 2 * kHour, "Lunch"));
import.storeChanged();
scheduler.runPosted();
EXPECT_TRUE(store.fetches.back().reload);
EXPECT_EQ(queue.size(), 2u);
}

TEST_F(CalendarImportTest, AccessIsAskedOnceAndARefusalImportsNothing) {
    prefs.remove("calendarAccessGranted");
    store.events = {event("a", kHour, "Dentist")};
    dialogs.answerNext(services::Button::Alternate);
    EXPECT_EQ(importNow(), summaryOf(0, 0));
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_NE(dialogs.asked[0].message.find("Work (Nextcloud)"), std::string::npos);
    EXPECT_EQ(importNow(), summaryOf(0, 0));
    EXPECT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(queue.size(), 0u);
    import.setCalendarRead("cal-1", true); // chosen later in the tab: read at once
    // Choosing a calendar overrides the earlier refusal and starts a reading, without the test
    // asking for an import.
    scheduler.runPosted();
    EXPECT_EQ(queue.size(), 1u);
}

TEST_F(CalendarImportTest, ACalendarSwitchedOffIsNotRead) {
    store.found.push_back({"cal-2", "Family", "dates.ics"});
    store.events = {event("a", kHour, "Dentist"), event("b", kHour, "Picnic")};
    store.events[1].calendarIdentifier = "cal-2";
    import.setCalendarRead("cal-1", false);
    scheduler.runPosted();
    importNow();
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(text(0), "Calendar: Picnic");
    const auto rows = import.calendarRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_FALSE(rows[0].read);
    EXPECT_TRUE(rows[1].read);
}

TEST_F(CalendarImportTest, TheMenuCommandShowsTheSummaryInAPanel) {
    store.events = {event("a", kHour, "Dentist")};
    // The panel opens during the posted work, so its answer has to be ready beforehand.
    dialogs.answerNext(services::Button::Default);
    import.importFromMenu();
    scheduler.runPosted();
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].title, "Import processed.");
    EXPECT_EQ(dialogs.asked[0].message, summaryOf(1, 0));
    EXPECT_TRUE(store.fetches.back().reload);
}

TEST_F(CalendarImportTest, TableRowsShowTitleAndStart) {
    store.events = {event("a", kHour, "Dentist")};
    importNow();
    const auto rows = import.eventRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].title, "Dentist");
    // One hour after 10:00 UTC is 11:00 UTC, shown as 13:00 in Berlin's summer time.
    EXPECT_EQ(rows[0].startDate, "Mon 6/3/2024 01:00 PM");
}

// The window starts now wherever the user is, and ends one calendar week later in their zone.
struct WindowCase {
    const char* zone;
    double now;
    // Expected length in seconds, which a change of the clocks makes differ from seven times
    // 86400.
    double length;
};
class CalendarWindowTest : public ::testing::TestWithParam<WindowCase> {};

TEST_P(CalendarWindowTest, StartsNowAndEndsOneCalendarWeekLater) {
    const auto& c = GetParam();
    ManualClock clock(plist::Date{c.now});
    ManualScheduler scheduler(clock);
    RecordingLog log;
    ScriptedDialogs dialogs;
    MemoryPreferencesStore prefs;
    FakeCalendarStore store(scheduler);
    calendar::CalendarImport import({clock, scheduler, log, dialogs, prefs, store, {c.zone, "en_US"}});
    import.start();
    ASSERT_EQ(store.fetches.size(), 1u);
    EXPECT_EQ(store.fetches[0].start, plist::Date{c.now});
    // A week ends at the same wall-clock time seven days on. From noon on 28 March to noon on 4
    // April, Berlin loses an hour, so the length is 604800 - 3600 = 601200 seconds.
    EXPECT_EQ(store.fetches[0].end.secondsSince2001 - c.now, c.length);
}

INSTANTIATE_TEST_SUITE_P(Zones, CalendarWindowTest,
                         ::testing::Values(WindowCase{"America/New_York", kNow, 7 * kDay},
                                           WindowCase{"Europe/Berlin", kNow, 7 * kDay},
                                           WindowCase{"Asia/Tokyo", kNow, 7 * kDay},
                                           // 2024-03-28 12:00 Berlin: the clocks go forward on the 31st
                                           WindowCase{"Europe/Berlin", 733316400.0, 7 * kDay - kHour}));

// With no source to read again, nothing counts the minutes: a closed Dorvane sleeps until it is due.
TEST(CalendarSourcesMinutes, AreCountedOnlyWhileThereIsASource) {
    ManualClock clock;
    ManualScheduler scheduler(clock);
    RecordingLog log;
    MemoryPreferencesStore prefs;
    calendar::CalendarSources sources(scheduler, log, prefs, {}, "", 60.0);
    EXPECT_EQ(scheduler.pendingTimers(), 0u);

    // The source need not be readable: one whose file is missing still has to be tried again, so a
    // timer stays pending.
    const std::string id =
        sources.addSource({calendar::SourceSpec::Kind::file, "", "/nonexistent/dorvane-test.ics", ""});
    scheduler.runPosted();
    EXPECT_GE(scheduler.pendingTimers(), 1u);

    sources.removeSource(id);
    // A timer set while the source existed may still be pending. The hour lets it run out, and
    // with no source left it must not be set again.
    scheduler.advance(3600);
    scheduler.runPosted();
    EXPECT_EQ(scheduler.pendingTimers(), 0u);
}
