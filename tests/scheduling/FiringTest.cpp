/*
 * Checks what firing a due reminder does to the queue and to the outside world. Each test adds
 * entries, sets a hand-driven clock, fires one by its index and reads the result from the queue's
 * columns and from the fakes for alerts, mail, workspace and log. The columns run in parallel: one
 * index gives the due date, the fired mark, the time fired and the task of the same reminder. The
 * answer is true when the reminder fired or was moved on, and false when it was left as it stood.
 */
#include "scheduling/Firing.h"

#include "FakeAlerts.h"
#include "FakeMail.h"
#include "ManualClock.h"
#include "MemoryPreferencesStore.h"
#include "RecordingLog.h"
#include "RecordingWorkspace.h"
#include "SchedulingTestSupport.h"
#include "store/ReminderQueue.h"

#include <gtest/gtest.h>

using namespace scheduling_testing;

namespace {

class FiringTest : public ::testing::Test {
protected:
    // 2024-01-01 09:00 Berlin, a Monday.
    FiringTest() : clock(at(2024, 1, 1, 9, 0)) {}

    // Returns the index of the new entry, for use with fire() and the queue's columns.
    std::size_t add(const std::string& text, plist::Date due, plist::Value iv = store::blankInterval(),
                    plist::Value ex = store::blankExtra()) {
        store::ReminderEntry e = store::newReminderEntry(clock.now());
        e.description = text;
        e.dueDate = due;
        e.interval = std::move(iv);
        e.extra = std::move(ex);
        // Both flags are on for every entry, so the sendEmail and sendSMS preferences alone decide
        // in these tests whether anything goes out.
        e.sendEmail = true;
        e.sendSMS = true;
        queue.append(e);
        storeExtras();
        return queue.size() - 1;
    }
    // The restriction is read from the stored copy, as saving leaves it.
    void storeExtras() { prefs.set("reminderExtras", plist::Array(queue.reminderExtras.values())); }
    bool fire(std::size_t i) { return scheduling::doReminder(ctx, static_cast<std::int64_t>(i)); }

    testing_support::ManualClock clock;
    testing_support::MemoryPreferencesStore prefs;
    testing_support::RecordingLog log;
    testing_support::RecordingWorkspace workspace;
    testing_support::FakeMail mail;
    testing_support::FakeAlerts alerts;
    store::ReminderQueue queue;
    // Declared last, as it is built from the members above.
    scheduling::FiringContext ctx{queue, prefs, clock, log, workspace, mail, alerts, kBerlin};
};

TEST_F(FiringTest, NonRepeatingFiresOnceThenAnswersFalse) {
    const auto i = add("Call Anna", at(2024, 1, 1, 9, 0));
    EXPECT_TRUE(fire(i));
    EXPECT_EQ(queue.reminderRecent[i].asInteger(), 1);
    EXPECT_EQ(queue.reminderDateTimeFired[i].asDate(), clock.now());
    ASSERT_EQ(alerts.opened.size(), 1u);
    EXPECT_EQ(alerts.opened[0].text, "Call Anna");
    EXPECT_FALSE(alerts.opened[0].rescheduled);
    EXPECT_EQ(alerts.opened[0].reminderType, "regular");
    clock.advance(60);
    // The fired mark set by the first call blocks the second. Without an interval the due date
    // stays where it was, so the date alone would not prevent a repeat.
    EXPECT_FALSE(fire(i));
    EXPECT_EQ(alerts.opened.size(), 1u);
    EXPECT_EQ(queue.reminderQueue[i].asDate(), at(2024, 1, 1, 9, 0));
}

TEST_F(FiringTest, RepeatingMissedForDaysFiresOnceAnnouncingTheOldDate) {
    const auto i = add("Stand-up", at(2024, 1, 1, 9, 0), interval(0, 1, 0, 0));
    clock.set(at(2024, 1, 4, 14, 0));
    EXPECT_TRUE(fire(i));
    // At 14:00 on the 4th, the 09:00 dates of the 2nd, 3rd and 4th have passed, so the next one is
    // the 5th. The missed days are skipped in one go, with a single alert.
    EXPECT_EQ(queue.reminderQueue[i].asDate(), at(2024, 1, 5, 9, 0));
    ASSERT_EQ(alerts.opened.size(), 1u);
    EXPECT_EQ(alerts.opened[0].announcedDate, at(2024, 1, 1, 9, 0));
    EXPECT_TRUE(alerts.opened[0].rescheduled);
    EXPECT_EQ(queue.reminderRecent[i].asInteger(), 1);
}

TEST_F(FiringTest, RestrictionStopsBeforeTheOnceOnlyTest) {
    // Seven day flags with the weekend at either end, so Saturday the 6th is barred and Monday the
    // 8th is allowed.
    const auto weekdays = extra({false, true, true, true, true, true, false}, 0, 0, 0, 0);
    const auto once = add("Saturday", at(2024, 1, 6, 9, 0), store::blankInterval(), weekdays);
    const auto daily = add("Daily", at(2024, 1, 6, 9, 0), interval(0, 1, 0, 0), weekdays);
    clock.set(at(2024, 1, 6, 9, 0));
    EXPECT_FALSE(fire(once)); // stays due, unchanged
    EXPECT_TRUE(fire(daily)); // moved on without an alert
    // Moves by one interval to Sunday, which is barred as well: the next date is not searched for
    // an allowed day.
    EXPECT_EQ(queue.reminderQueue[daily].asDate(), at(2024, 1, 7, 9, 0));
    EXPECT_TRUE(alerts.opened.empty());
    // The mark must stay 0, or the once-only test would stop the reminder from firing on Monday.
    EXPECT_EQ(queue.reminderRecent[once].asInteger(), 0);
    clock.set(at(2024, 1, 8, 0, 0, 1)); // Monday
    EXPECT_TRUE(fire(once));
    EXPECT_EQ(alerts.opened.size(), 1u);
}

TEST_F(FiringTest, MailTextsAndSwitches) {
    prefs.set("sendEmail", true);
    prefs.set("sendSMS", true);
    const std::string text38 = "Take the blue folder to the post offic";
    const std::string text200(200, 'x');
    add(text38, clock.now());
    add("Pay rent", clock.now());
    add(text200, clock.now());
    fire(0);
    fire(1);
    fire(2);
    // Each firing sends the email first and then the SMS, so the even indexes are emails and the
    // odd ones SMS.
    ASSERT_EQ(mail.sent.size(), 6u);
    // The subject keeps 30 of the 38 characters, while the email body keeps the whole text.
    EXPECT_EQ(mail.sent[0].subject, "Reminder! " + text38.substr(0, 30) + "...");
    EXPECT_EQ(mail.sent[0].body, "Mon 1/1/2024 09:00 AM\n \n" + text38);
    EXPECT_EQ(mail.sent[1].kind, "sms");
    EXPECT_EQ(mail.sent[1].subject, "Reminder!");
    // The dots are added even when nothing was cut.
    EXPECT_EQ(mail.sent[2].subject, "Reminder! Pay rent...");
    // The SMS keeps 140 of the 200 characters, not counting the date line, and has no blank line
    // after the date.
    EXPECT_EQ(mail.sent[5].body, "Mon 1/1/2024 09:00 AM\n" + std::string(140, 'x'));
}

// The announced date in the mail and the SMS is written as the user's locale writes dates.
TEST_F(FiringTest, MailDatesFollowTheLocale) {
    prefs.set("sendEmail", true);
    prefs.set("sendSMS", true);
    // The instant stays the same; the locale alone changes the weekday, the order of day and month
    // and the 24-hour time.
    ctx.locality = {"Europe/Berlin", "de_DE"};
    fire(add("Tee", clock.now()));
    ASSERT_EQ(mail.sent.size(), 2u);
    EXPECT_EQ(mail.sent[0].body, "Mo., 1.1.2024, 09:00\n \nTee");
    EXPECT_EQ(mail.sent[1].body, "Mo., 1.1.2024, 09:00\nTee");
}

TEST_F(FiringTest, SubjectCountsUtf16AndNeverSplitsAPair) {
    prefs.set("sendEmail", true);
    // 29 letters and an emoji (two UTF-16 units): 31 units, cut before the emoji.
    add(std::string(29, 'a') + "\xF0\x9F\x98\x80", clock.now());
    fire(0);
    // Thirty units would end in the middle of the emoji's surrogate pair, so the cut falls back to
    // 29.
    EXPECT_EQ(mail.sent.at(0).subject, "Reminder! " + std::string(29, 'a') + "...");
}

TEST_F(FiringTest, RichEmailIsTriedFirstOnlyWithAContentType) {
    prefs.set("sendEmail", true);
    add("Rich", clock.now());
    add("Rich again", clock.now());
    add("Plain", clock.now());
    prefs.set("contentTypeIndex", 1);
    fire(0);
    // The HTML attempt is still recorded when it fails, and a plain email follows it.
    mail.htmlWorks = false;
    fire(1);
    prefs.set("contentTypeIndex", 0);
    fire(2);
    std::vector<std::string> kinds;
    for (const auto& m : mail.sent)
        kinds.push_back(m.kind);
    // Four messages from three firings: HTML, then a failed HTML with its plain replacement, then
    // plain alone.
    EXPECT_EQ(kinds, (std::vector<std::string>{"html", "html", "email", "email"}));
}

TEST_F(FiringTest, GlobalSwitchOffSendsNothingButTheAlertShowsTheFlag) {
    prefs.set("noReminder", false);
    add("Flagged", clock.now());
    fire(0);
    EXPECT_TRUE(mail.sent.empty());
    ASSERT_EQ(alerts.opened.size(), 1u);
    // The alert reports the reminder's own email flag, not whether a mail went out.
    EXPECT_TRUE(alerts.opened[0].sentEmail);
}

TEST_F(FiringTest, NoReminderStillMailsAndRunsTheTask) {
    prefs.set("noReminder", true);
    prefs.set("sendEmail", true);
    const auto i = add("Quiet", clock.now());
    queue.reminderTasks[i] = plist::Dictionary{{"type", 2}, {"path", "/tmp/a.txt"}};
    EXPECT_TRUE(fire(i));
    EXPECT_TRUE(alerts.opened.empty());
    // Only the email, because the sendSMS preference is not set here.
    EXPECT_EQ(mail.sent.size(), 1u);
    EXPECT_EQ(workspace.calls, std::vector<std::string>{"openFile /tmp/a.txt"});
}

TEST_F(FiringTest, AFaultEndsTheFiringAndKeepsWhatWasDone) {
    const auto i = add("Damaged task", clock.now(), interval(0, 1, 0, 0));
    // The task fails after the date has moved on and before the alert opens, which fixes the order
    // of those steps.
    queue.reminderTasks[i] = plist::Dictionary{{"type", 2}}; // no "path"
    EXPECT_TRUE(fire(i));
    EXPECT_EQ(queue.reminderQueue[i].asDate(), at(2024, 1, 2, 9, 0)); // moved on stays moved on
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_TRUE(alerts.opened.empty());

    const auto j = add("Bad interval", clock.now(), interval(0, -1, 0, 0));
    // A negative interval fails before anything has changed, hence false here but true above.
    EXPECT_FALSE(fire(j));
    EXPECT_EQ(log.lines.size(), 2u);
    // An index beyond the two entries is logged and answered with false; it doesn't throw to the
    // caller.
    EXPECT_FALSE(fire(99));
    EXPECT_EQ(log.lines.size(), 3u);
}

TEST_F(FiringTest, RestrictionReadsTheStoredCopy) {
    const auto i = add("Stored", clock.now(), store::blankInterval(),
                       extra({false, false, false, false, false, false, false}, 0, 0, 0, 0));
    prefs.set("reminderExtras", plist::Array{}); // out of step with the queue
    EXPECT_FALSE(fire(i));
    // The queue's own copy bars every day and would give false too. The log line shows that the
    // emptied stored copy was the one consulted.
    EXPECT_EQ(log.lines.size(), 1u);
}

} // namespace
