/*
 * Tests the buttons that send a test email or a test SMS and the one that fills in the user's own
 * address. The controller reads the fields of a fake view, checks them, passes the message to the
 * notifier and reports the result in a sheet on the view. Over SMTP a test message starts once
 * credentials.answer() has supplied the password, and its sheet comes after transport.finish();
 * through the mail script neither call is needed. Fields and recorded sheets last for the whole
 * test, so the loops restore or clear what they depend on.
 */
#include "FakeMailTestView.h"
#include "MailFixture.h"

namespace {

using Field = mail::MailTestView::Field;
using services::Button;
using Status = services::UserIdentity::Status;
using Kind = mail::SmtpOutcome::Kind;

class TestButtons : public mail_test::MailFixture {
protected:
    // All fields start out filled and acceptable, so a test needs to spoil just the one it is
    // about.
    TestButtons() {
        view.fields = {{Field::email, "ada@example.org"},
                       {Field::phone, "5551234"},
                       {Field::phoneBox, "Unsure"},
                       {Field::emailAddress, "ada@mail.example.org"},
                       {Field::smtpServerName, "smtp.example.org"},
                       {Field::serverPort, "587"},
                       {Field::username, "ada"},
                       {Field::password, "pw"}};
    }
    // Built at first use and then kept, so a test can change the settings or the network state
    // before the controller and the notifier exist.
    mail::MailTestController& controller() {
        if (!controller_)
            controller_ = std::make_unique<mail::MailTestController>(view, notifier(), dialogs);
        return *controller_;
    }
    // Gives an empty title when no sheet was shown, so a comparison fails cleanly where back() on
    // an empty list would be undefined.
    std::string lastTitle() const { return view.sheets.empty() ? std::string() : view.sheets.back().title; }

    mail_test::FakeMailTestView view;
    // Declared after view and therefore destroyed before it, as the controller is built on that
    // view.
    std::unique_ptr<mail::MailTestController> controller_;
};

TEST_F(TestButtons, TestEmailChecksItsFieldsInOrder) {
    struct Case {
        Field emptied;
        const char* title;
        const char* text;
    } cases[] = {
        {Field::email, "No recipient!",
         "Please enter an email address you would like to send email reminders to on the Preferences tab."},
        {Field::emailAddress, "No sender!",
         "Please enter an email address for the mail account you want to send from."},
        {Field::smtpServerName, "No mail server!", "Please enter the name of the mail server."},
        {Field::serverPort, "No port entered!", "Please enter the port to contact your mail server."},
    };
    for (const auto& c : cases) {
        const std::string saved = view.fields[c.emptied];
        // One field is empty at a time and restored afterwards, so the sheet must name exactly the
        // field that is missing.
        view.fields[c.emptied] = "";
        controller().sendTestMail();
        ASSERT_EQ(lastTitle(), c.title);
        EXPECT_EQ(view.sheets.back().text, c.text);
        view.fields[c.emptied] = saved;
    }
    // The checks come before saving and queueing: a refused test leaves the settings and the
    // outgoing count as they were.
    EXPECT_EQ(view.saves, 0);
    EXPECT_EQ(notifier().outgoingMailCount(), 0);
}

// The test goes out at once, before any beat and without waiting for a sheet; the sheet comes with the
// server's answer, and a failure is told there rather than in an error panel.
TEST_F(TestButtons, TestEmailSendsAtOnceAndItsSheetTellsTheOutcome) {
    controller().sendTestMail();
    EXPECT_EQ(view.saves, 1);
    EXPECT_TRUE(view.sheets.empty()) << "no sheet before the server has answered";
    ASSERT_FALSE(view.progress.empty());
    // The final three bytes are the ellipsis character in UTF-8.
    EXPECT_EQ(view.progress.back(), "Sending the test email to ada@example.org\xE2\x80\xA6");
    credentials.answer(); // the keyring answers; no time passes
    ASSERT_EQ(transport.started.size(), 1u);
    EXPECT_NE(transport.started[0].request.message.find("Subject: Dorvane Test Email"), std::string::npos);
    EXPECT_NE(transport.started[0].request.message.find("Your mail server settings in Dorvane are correct!"),
              std::string::npos);
    transport.finish(Kind::sent);
    // An empty text clears the progress line once the outcome is known.
    EXPECT_EQ(view.progress.back(), "");
    ASSERT_EQ(lastTitle(), "Test email sent.");
    EXPECT_EQ(view.sheets.back().text, "Your mail server accepted the test email for ada@example.org. If it "
                                       "does not arrive, check the recipient address and your spam folder.");

    // A second test in the same window, this time refused by the server. It starts without any
    // time passing as well, so the first one left nothing behind that holds it up.
    controller().sendTestMail();
    credentials.answer();
    ASSERT_EQ(transport.running(), 1u);
    transport.finish(Kind::notSent, "550 5.1.1 <ada@example.org>: no such user",
                     mail::SmtpOutcome::Reason::recipientRefused, "RCPT TO");
    ASSERT_EQ(lastTitle(), "Test Email Not Sent");
    EXPECT_EQ(view.sheets.back().text,
              "Error Sending Mail Message: Message not sent: the mail server refused the recipient address "
              "\"ada@example.org\".\n\nThe server answered:\n550 5.1.1 <ada@example.org>: no such user");
    EXPECT_TRUE(alerts.panels.empty());
    EXPECT_EQ(notifier().outgoingMailCount(), 0);
}

// A reminder's mail still waits for its beat; the test does not take it.
TEST_F(TestButtons, TheTestLeavesTheBeatToTheReminders) {
    notifier().sendEmailWithSubject("Reminder! Tea...", "Tea");
    controller().sendTestMail();
    credentials.answer();
    ASSERT_EQ(transport.started.size(), 1u);
    // The reminder was queued first, yet the test message is the one that has started.
    EXPECT_NE(transport.started[0].request.message.find("Dorvane Test Email"), std::string::npos);
    transport.finish(Kind::sent);
    // The reminder keeps the beat it was waiting for: nothing more at 9.5 s, gone by 10.5 s. Had
    // the test used up that beat, the reminder would come a whole beat later.
    advance(9.5);
    EXPECT_EQ(transport.started.size(), 1u);
    advance(1);
    ASSERT_EQ(transport.started.size(), 2u);
    EXPECT_NE(transport.started[1].request.message.find("Reminder! Tea"), std::string::npos);
}

TEST_F(TestButtons, WithTheMailScriptOnlyTheRecipientIsChecked) {
    prefs.set("UseMailScript", plist::Value(true));
    // The script takes the place of the SMTP settings, so the empty server name must not be
    // reported.
    view.fields[Field::smtpServerName] = "";
    view.fields[Field::email] = "";
    controller().sendTestMail();
    EXPECT_EQ(lastTitle(), "No recipient!");
    view.fields[Field::email] = "ada@example.org";
    controller().sendTestMail();
    // The sheet is there as soon as the call returns, with no password to answer and no
    // conversation to finish.
    EXPECT_EQ(lastTitle(), "Test email sent.");
    // One script for two clicks: the attempt without a recipient ran none.
    EXPECT_EQ(scripts.scripts.size(), 1u);
}

TEST_F(TestButtons, OfflineTestEmailSavesClosesAndAsks) {
    network.current = services::Network::State::offline;
    // The question is asked during the click, so its answer has to be lined up beforehand.
    dialogs.answerNext(Button::Alternate);
    controller().sendTestMail();
    // The preferences are saved and closed before the question appears, which is why answering No
    // has to open them again.
    EXPECT_EQ(view.savesAndCloses, 1);
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].title, "You are not connected to the Internet.");
    EXPECT_EQ(dialogs.asked[0].message, "Do you want to run Network Diagnostics?");
    EXPECT_EQ(dialogs.beeps, 1);
    EXPECT_EQ(view.shows, 1) << "No reopens the preferences window";
    EXPECT_EQ(network.diagnoses, 0);

    // Default stands for Yes: the diagnostics run and the window stays closed, so shows keeps the
    // 1 from the first round.
    dialogs.answerNext(Button::Default);
    controller().sendTestSMS();
    EXPECT_EQ(network.diagnoses, 1);
    EXPECT_EQ(view.shows, 1);
    EXPECT_TRUE(view.sheets.empty());
    EXPECT_EQ(notifier().outgoingMailCount(), 0);
}

TEST_F(TestButtons, TestSmsChecksTheAccountAsSavingDoes) {
    struct Case {
        int authIndex;
        const char* username;
        const char* password;
        // The full login gives {true, false}; the cases that lack a user name or a password give
        // {false, true}, as if no login were wanted, and are still sent.
        std::pair<bool, bool> completeness; // useADPrefs, useADPrefsNoAuth
    } cases[] = {
        {0, "", "", {false, true}},
        {2, "ada", "pw", {true, false}},
        {2, "ada", "", {false, true}}, // a user name but no password passes
        {3, "", "", {false, true}},
    };
    for (const auto& c : cases) {
        view.authIndex = c.authIndex;
        view.fields[Field::username] = c.username;
        view.fields[Field::password] = c.password;
        // Cleared so that the check below sees what this one click recorded.
        view.completeness.clear();
        controller().sendTestSMS();
        credentials.answer();
        // The sheet waits for the server's answer, so each round has to end its conversation
        // before reading the title.
        transport.finish(Kind::sent);
        EXPECT_EQ(lastTitle(), "Test SMS sent.");
        ASSERT_EQ(view.completeness.size(), 1u);
        EXPECT_EQ(view.completeness[0], c.completeness);
    }
    view.fields[Field::serverPort] = "";
    view.fields[Field::smtpServerName] = "";
    controller().sendTestSMS();
    EXPECT_EQ(lastTitle(), "Email Server Settings Not Complete");
    EXPECT_EQ(view.sheets.back().text,
              "Not all necessary fields have been filled out in the Mail Server preferences "
              "tab. Please enter all necessary information.");
    // An empty port is filled in with 587, where the test email refuses it with a sheet of its
    // own. The sheet here is left to the missing server name.
    EXPECT_EQ(view.fields[Field::serverPort], "587");
    EXPECT_EQ(view.saves, 0) << "the test SMS saves nothing";
}

TEST_F(TestButtons, TestSmsGoesToTheGatewayOfTheFieldsOnScreen) {
    prefs.set("sms", plist::Value("0000000")); // the stored number is not the one on screen
    controller().sendTestSMS();
    credentials.answer();
    ASSERT_EQ(transport.started.size(), 1u);
    // The address is put together from the phone number and the carrier choice in the fields.
    EXPECT_EQ(transport.started[0].request.to, "5551234@gateway.example");
    EXPECT_NE(transport.started[0].request.message.find("Subject: Test Reminder!"), std::string::npos);
    transport.finish(Kind::sent);
    EXPECT_EQ(view.sheets.back().text,
              "Your mail server accepted the test message for 5551234@gateway.example. If your phone does "
              "not receive it, check your phone number and your carrier's email suffix.");

    // Without a carrier suffix there is no address to send to, so the click ends in a sheet and no
    // conversation.
    view.fields[Field::phoneBox] = "";
    controller().sendTestSMS();
    EXPECT_EQ(lastTitle(), "Phone Number Invalid");
    EXPECT_EQ(view.sheets.back().text, "Please enter a phone number and your carrier's email suffix.");
}

TEST_F(TestButtons, TestSmsThroughTheMailScript) {
    prefs.set("UseMailScript", plist::Value(true));
    view.fields[Field::smtpServerName] = "";
    controller().sendTestSMS();
    EXPECT_EQ(lastTitle(), "Test SMS sent.");
    ASSERT_EQ(scripts.scripts.size(), 1u);
    // The single quotes are part of the search: they show that the address went into the script as
    // a quoted shell word.
    EXPECT_NE(scripts.scripts[0].find("'5551234@gateway.example'"), std::string::npos);
    EXPECT_NE(scripts.scripts[0].find("'Test Reminder!'"), std::string::npos);
}

TEST_F(TestButtons, RecipientFromTheUsersOwnAddress) {
    struct Case {
        Status status;
        const char* title; // empty: the field is filled
    } cases[] = {
        {Status::inaccessible, "Dorvane could not access your Contacts."},
        {Status::noCard, "Dorvane could not access your card in Contacts."},
        {Status::noAddress, "There are no emails in your Contacts card."},
        {Status::found, ""},
    };
    for (const auto& c : cases) {
        view.sheets.clear();
        // A known old value, which shows whether a failed lookup leaves the field alone.
        view.fields[Field::email] = "old@example.org";
        identity.own = {c.status, c.status == Status::found ? "me@example.org" : "", "the EMAIL variable"};
        controller().setRecipientToMe();
        EXPECT_EQ(lastTitle(), c.title);
        // *c.title is the first character of the title, which is zero for the empty one. The three
        // failures therefore expect the old address and the found case the new one.
        EXPECT_EQ(view.fields[Field::email], *c.title ? "old@example.org" : "me@example.org");
    }
    // Filling in the address changes the field on screen but does not save it.
    EXPECT_EQ(view.saves, 0);
}

} // namespace
