/*
 * Drives a real alert manager against fake views, dialogs, sound, workspace and a hand-run
 * scheduler, and checks the open-alert count, the window list and what the handlers are told.
 * Ending an alert happens in two steps that the tests hold apart: it leaves the count and the list
 * at once, while its controller lives on until the clean-up posted to the scheduler runs. So a
 * test may keep using a controller reference after ending the alert, but only up to
 * scheduler.runPosted(). Timed closing moves only when a test advances the scheduler.
 */
#include "alerts/AlertManager.h"

#include "AlertManagerFakes.h"
#include "FakeAlertViews.h"
#include "richtext/AttributedStringArchive.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

using services::Button;
using namespace testing_support;

// 2012-03-02 21:05 in New York, a Friday.
constexpr plist::Date kDue{352433100.0};

// Each test gets a fresh fixture, so counts, recorded events and view indices start from nothing.
// The fakes come in as a base class and are therefore built before the manager that uses them.
class AlertManagerTest : public ::testing::Test, protected AlertManagerFakes {
protected:
    AlertManagerTest() {
        sound.addResource("round_pop_click.wav");
        // The manager gets two callbacks: one finds a reminder's current index by uuid, the other
        // asks and then removes by that index. Here both work on the queue member, which stands
        // for the list of scheduled reminders.
        manager.setReminderRemoval({[this](const std::string& uuid) -> std::optional<std::int64_t> {
                                        for (std::size_t i = 0; i < queue.size(); ++i)
                                            if (queue[i] == uuid)
                                                return static_cast<std::int64_t>(i);
                                        // No match means there is nothing to ask about or remove;
                                        // the alert then reports its index as -1.
                                        return std::nullopt;
                                    },
                                    [this](std::int64_t index) {
                                        removals.push_back(index);
                                        // Yes is the default button in this question, whereas
                                        // Close All has No as its default. Tests therefore answer
                                        // Yes with Button::Default here and with Button::Alternate
                                        // there.
                                        if (dialogs.ask({"Are you sure you want to delete this reminder?", "",
                                                         "Yes", "No"}) == Button::Default)
                                            queue.erase(queue.begin() + index);
                                    }});
        manager.setRemindAgainHandler([this](const alerts::RemindAgainNotice& n) {
            notices.push_back(n);
            // Taken inside the handler, this shows whether the alert had already left the count
            // when the handler was called.
            countSeenByHandler = manager.openAlertCount();
        });
    }

    // The email box starts ticked and the SMS box unticked. The uuid is built from the text, so
    // request("b") matches the queue entry "uuid-b", while a text such as "tea" matches none.
    alerts::AlertRequest request(const std::string& text, bool rescheduled = false) {
        return {text, {}, kDue, true, false, rescheduled, "type", "uuid-" + text};
    }
    // Indexes by opening order, not by place in the manager's list: after the first alert is
    // closed, view(1) is still the second one opened. A wrong index throws and fails the test.
    FakeAlertWindowView& view(std::size_t i) { return *views.windows.at(i); }

    // Must stay declared above manager: members are built in this order and destroyed in reverse,
    // so the factory exists before the manager takes it and outlasts it.
    FakeAlertViewFactory views;
    alerts::AlertManager manager{services(views)};
    std::vector<std::string> queue = {"uuid-a", "uuid-b", "uuid-c"};
    std::vector<std::int64_t> removals;
    std::vector<alerts::RemindAgainNotice> notices;
    // A count cannot properly be -1, so this value left in place means that no handler has run.
    std::int64_t countSeenByHandler = -1;
};

TEST_F(AlertManagerTest, ThreeAlertsOpenCentredCountedAndSounded) {
    for (const char* text : {"a", "b", "c"})
        manager.openAlert(request(text));
    EXPECT_EQ(manager.openAlertCount(), 3);
    EXPECT_EQ(manager.openAlertTitles(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(views.events, (std::vector<std::string>{"a: open", "b: open", "c: open"}));
    EXPECT_EQ(sound.played.size(), 3u);
    EXPECT_EQ(workspace.calls, (std::vector<std::string>{"front", "front", "front"}));
}

TEST_F(AlertManagerTest, WindowShowsItsFields) {
    manager.openAlert(request("once"));
    manager.openAlert(request("repeating", true));
    const auto& once = view(0).content;
    EXPECT_EQ(once.reminderText, "once");
    EXPECT_EQ(once.dateText, "Friday, March 02, 2012 09:05 PM");
    EXPECT_TRUE(once.emailBox);
    EXPECT_FALSE(once.smsBox);
    EXPECT_FALSE(once.rescheduled);
    EXPECT_FALSE(once.richText);
    EXPECT_TRUE(view(1).content.rescheduled);
    // The whole log is compared, so an unexpected extra line from opening a window fails the test
    // as well.
    EXPECT_TRUE(log.lines == std::vector<std::string>(
                                 {"0 - Sound = round_pop_click.wav", "0 - Sound = round_pop_click.wav"}));
}

TEST_F(AlertManagerTest, RichTextIsDecodedOrLeavesThePlainText) {
    auto req = request("styled");
    req.rtfData = richtext::encodeAttributedString(richtext::AttributedString::fromUtf8("styled!"));
    manager.openAlert(req);
    ASSERT_TRUE(view(0).content.richText);
    EXPECT_EQ(view(0).content.richText->plainText(), "styled!");

    auto broken = request("broken");
    // Bytes that do not decode must not stop the alert: it opens with its plain text and the
    // failure goes to the log.
    broken.rtfData = {1, 2, 3};
    manager.openAlert(broken);
    EXPECT_FALSE(view(1).content.richText);
    EXPECT_EQ(view(1).content.reminderText, "broken");
    EXPECT_TRUE(log.contains("No data to unarchive"));
}

TEST_F(AlertManagerTest, OkClosesAndLeavesTheList) {
    std::vector<std::int64_t> told; // the count as the tray's icon is told of it
    // The handler is in place before both alerts open, yet told ends up as just {1}: opening does
    // not call it, and when OK does, the count has already gone from 2 to 1.
    manager.setCountChangedHandler([&] { told.push_back(manager.openAlertCount()); });
    manager.openAlert(request("a"));
    manager.openAlert(request("b"));
    auto& first = *manager.alertWindows().front();
    first.OK();
    EXPECT_EQ(told, std::vector<std::int64_t>{1});
    EXPECT_TRUE(first.didOK()); // alive until the posted clean-up runs
    EXPECT_TRUE(view(0).closed);
    // Runs the clean-up, after which first may no longer be used.
    scheduler.runPosted();
    EXPECT_EQ(manager.openAlertCount(), 1);
    EXPECT_EQ(manager.openAlertTitles(), std::vector<std::string>{"b"});
}

TEST_F(AlertManagerTest, RemindAgainCarriesTheBoxesAsTheUserLeftThem) {
    auto req = request("again");
    // Ticks the SMS box at opening, so the false expected below can only come from the view's box
    // as the user left it, not from the request.
    req.sentSMS = true;
    // These bytes need not decode as rich text; the notice must hand them on unchanged.
    req.rtfData = {9, 9};
    manager.openAlert(req);
    view(0).smsBox = false; // unticked by the user
    manager.alertWindows().front()->remindAgain();
    ASSERT_EQ(notices.size(), 1u);
    const plist::Dictionary info = notices[0].userInfo();
    EXPECT_EQ(*info.find("reminderType"), plist::Value("type"));
    EXPECT_EQ(*info.find("reminderMessage"), plist::Value("again"));
    EXPECT_EQ(*info.find("reminderRTFData"), plist::Value(plist::Data{9, 9}));
    EXPECT_EQ(*info.find("smsState"), plist::Value(false));
    EXPECT_EQ(*info.find("emailState"), plist::Value(true));
    // The only alert was already off the count when the handler ran, so an editor opened from
    // there does not see it as open.
    EXPECT_EQ(countSeenByHandler, 0);
    EXPECT_EQ(manager.alertWindows().size(), 0u);
    EXPECT_TRUE(view(0).closed);
}

TEST_F(AlertManagerTest, SnoozeHandsOnTheTextAndBoxesAndRetiresTheAlertOnce) {
    std::vector<alerts::SnoozeNotice> snoozes;
    manager.setSnoozeHandler([&](const alerts::SnoozeNotice& n) {
        snoozes.push_back(n);
        countSeenByHandler = manager.openAlertCount();
    });
    auto req = request("tea");
    req.rtfData = {7};
    manager.openAlert(req);
    manager.openAlert(request("other"));
    view(0).emailBox = false; // unticked by the user
    alerts::AlertWindowController& first = *manager.alertWindows().front();
    first.snooze(alerts::Snooze::oneHour);
    ASSERT_EQ(snoozes.size(), 1u);
    EXPECT_EQ(snoozes[0].reminderMessage, "tea");
    EXPECT_EQ(snoozes[0].reminderRTFData, plist::Data{7});
    EXPECT_EQ(snoozes[0].reminderType, "type");
    EXPECT_FALSE(snoozes[0].emailState);
    EXPECT_FALSE(snoozes[0].smsState);
    EXPECT_EQ(snoozes[0].when, alerts::Snooze::oneHour);
    // Two alerts were open and the snoozed one was retired before the handler ran, which leaves 1.
    EXPECT_EQ(countSeenByHandler, 1);
    EXPECT_TRUE(view(0).closed);
    EXPECT_EQ(manager.openAlertTitles(), std::vector<std::string>{"other"});
    EXPECT_TRUE(first.didRemindAgain()); // alive until the loop it was called from has the control back
    scheduler.runPosted();
    // The posted clean-up only destroys the controller; if it lowered the count again, this would
    // be 0.
    EXPECT_EQ(manager.openAlertCount(), 1);
    EXPECT_TRUE(notices.empty()); // no editor
}

// Remind Again opens the editor, which runs a loop of its own; the tray's Close All can come in it.
TEST_F(AlertManagerTest, CloseAllWhileRemindAgainsEditorIsUpLeavesThatAlertAloneAndCountsRight) {
    manager.openAlert(request("answered"));
    manager.openAlert(request("other"));
    bool inEditor = false;
    manager.setRemindAgainHandler([&](const alerts::RemindAgainNotice&) {
        inEditor = true;
        EXPECT_EQ(manager.openAlertCount(), 1);
        EXPECT_EQ(manager.alertWindows().size(), 1u) << "the answered alert left the list first";
        dialogs.answerNext(Button::Alternate); // "Yes", close them all
        manager.closeAllCurrentAlerts();
        manager.showAllAlerts(); // and Show All brings nothing answered back
        // Goes past the tenth of a second that Close All waits, so the closing happens while the
        // handler is still on the stack.
        scheduler.advance(0.2);
        scheduler.runPostedInNestedLoop();
        EXPECT_EQ(manager.openAlertCount(), 0);
        EXPECT_TRUE(manager.alertWindows().empty());
        // The editor's loop must not destroy the controller whose Remind Again is still running.
        EXPECT_EQ(std::count(views.events.begin(), views.events.end(), "answered: destroyed"), 0);
    });
    manager.alertWindows().front()->remindAgain();
    ASSERT_TRUE(inEditor);
    // The count goes from 2 to 1 on Remind Again and to 0 when Close All ends the other alert.
    // Counting the answered one a second time would give -1.
    EXPECT_EQ(manager.openAlertCount(), 0) << "never below zero";
    EXPECT_EQ(std::count(views.events.begin(), views.events.end(), "answered: showAndMakeKey"), 0);
    scheduler.runPosted(); // back in the main loop
    EXPECT_EQ(std::count(views.events.begin(), views.events.end(), "answered: destroyed"), 1);
    EXPECT_EQ(std::count(views.events.begin(), views.events.end(), "other: destroyed"), 1);
}

TEST_F(AlertManagerTest, AnAlertEndedTwiceCountsOnce) {
    manager.openAlert(request("a"));
    manager.openAlert(request("b"));
    alerts::AlertWindowController& a = *manager.alertWindows().front();
    a.OK();
    a.OK(); // a late second click, or Close All reaching it
    EXPECT_EQ(manager.openAlertCount(), 1);
}

// One way a delete can go. index is what the controller should report after looking up the uuid:
// its position in the queue, or -1 when it is not there.
struct DeleteCase {
    const char* what;
    std::string uuid;
    std::optional<Button> answer; // nothing: no question, the entry is gone
    std::vector<std::string> queueAfter;
    std::int64_t index;
};

TEST_F(AlertManagerTest, DeleteRemovesTheEntryOnlyOnYesAndAlwaysCloses) {
    const DeleteCase cases[] = {
        {"yes", "uuid-b", Button::Default, {"uuid-a", "uuid-c"}, 1},
        {"no", "uuid-b", Button::Alternate, {"uuid-a", "uuid-b", "uuid-c"}, 1},
        {"entry gone", "uuid-x", std::nullopt, {"uuid-a", "uuid-b", "uuid-c"}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The "yes" case erases an entry, so each case starts from the full queue.
        queue = {"uuid-a", "uuid-b", "uuid-c"};
        auto req = request("r", true);
        req.reminderUUID = c.uuid;
        manager.openAlert(req);
        // An answer is lined up only where a question is expected; the case with the missing entry
        // must get by without one.
        if (c.answer)
            dialogs.answerNext(*c.answer);
        auto& alert = *manager.alertWindows().back();
        alert.deleteReminder();
        // Answering No still leaves index 1, because it comes from the lookup and not from the
        // removal. Reading the alert here is valid only because its clean-up has not run yet.
        EXPECT_EQ(alert.rescheduledReminderIndex(), c.index);
        EXPECT_TRUE(alert.didOK());
        EXPECT_EQ(queue, c.queueAfter);
        EXPECT_EQ(manager.openAlertCount(), 0);
        EXPECT_TRUE(manager.alertWindows().empty());
        scheduler.runPosted();
    }
}

TEST_F(AlertManagerTest, HideShowAndExposeKeepTheList) {
    manager.openAlert(request("a"));
    manager.openAlert(request("b"));
    // Drops the two open events so that the comparison below sees only hiding, showing and
    // exposing.
    views.events.clear();
    manager.hideAllAlerts();
    EXPECT_EQ(manager.openAlertCount(), 2);
    EXPECT_EQ(manager.openAlertTitles().size(), 2u);
    manager.showAllAlerts();
    manager.exposeCurrentAlert(0);
    // With two alerts the valid indices are 0 and 1; 2 and -1 are ignored and leave no event.
    manager.exposeCurrentAlert(2); // the menu is older than the list
    manager.exposeCurrentAlert(-1);
    EXPECT_EQ(views.events, (std::vector<std::string>{"a: orderOut", "b: orderOut", "a: showAndMakeKey",
                                                      "b: showAndMakeKey", "a: orderFront"}));
}

TEST_F(AlertManagerTest, CloseAllAsksThenClosesEveryAlertATenthOfASecondLater) {
    manager.openAlert(request("a"));
    manager.openAlert(request("b"));
    views.events.clear();
    dialogs.answerNext(Button::Alternate); // "Yes"
    manager.closeAllCurrentAlerts();
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].title, "Are you sure you want to close all alert windows?");
    EXPECT_EQ(dialogs.asked[0].message, "This can not be undone.");
    EXPECT_EQ(dialogs.asked[0].defaultButton, "No");
    EXPECT_EQ(dialogs.asked[0].alternateButton, "Yes");
    // Even after Yes the windows are first hidden and then shown again; the closing itself comes
    // later, from the timer.
    EXPECT_EQ(views.events, (std::vector<std::string>{"a: orderOut", "b: orderOut", "a: showAndMakeKey",
                                                      "b: showAndMakeKey"}));
    manager.openAlert(request("late")); // opened during the wait: closed too
    // The two steps enclose the delay: at 0.09 s all three alerts are still open, at 0.11 s none
    // is.
    scheduler.advance(0.09);
    EXPECT_EQ(manager.openAlertCount(), 3);
    scheduler.advance(0.02);
    EXPECT_EQ(manager.openAlertCount(), 0);
    EXPECT_TRUE(manager.alertWindows().empty());
    EXPECT_TRUE(view(2).closed);
}

TEST_F(AlertManagerTest, CloseAllAnsweredNoOrWithNothingOpen) {
    dialogs.answerNext(Button::Alternate);
    manager.closeAllCurrentAlerts(); // nothing open: still asks; Yes closes nothing
    scheduler.advance(1);
    EXPECT_EQ(dialogs.asked.size(), 1u);

    manager.openAlert(request("a"));
    dialogs.answerNext(Button::Default); // "No"
    manager.closeAllCurrentAlerts();
    // A full second is well beyond the closing delay, so an alert still open now shows that No
    // started no timer.
    scheduler.advance(1);
    EXPECT_EQ(manager.openAlertCount(), 1);
    EXPECT_TRUE(view(0).visible);
}

TEST_F(AlertManagerTest, ErrorPanelShowsItsMessageUntilClosed) {
    manager.openErrorPanel("Could not send");
    ASSERT_EQ(manager.alertPanelWindows().size(), 1u);
    EXPECT_EQ(views.panels.at(0)->shownMessage, "Could not send");
    EXPECT_TRUE(views.panels.at(0)->visible);
    // Closing takes the panel off its list at once, before any posted work runs.
    manager.alertPanelWindows().front()->close();
    EXPECT_TRUE(manager.alertPanelWindows().empty());
    EXPECT_EQ(workspace.calls, std::vector<std::string>{"front"});
    scheduler.runPosted();
}

} // namespace
