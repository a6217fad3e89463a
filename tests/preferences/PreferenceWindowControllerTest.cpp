/*
 * Drives the preference window's controller against a fake window and fake services, and checks
 * what an action leaves in the controls, the settings, the keyring and the posted notices. A test
 * seeds the fakes first, because the controls are filled once when the controller starts, then
 * edits the fake window as a user would and calls the controller's action. Keyring requests wait
 * for credentials.answer() and timers for scheduler.advance(), so a test decides the order of
 * events. Sheets that a step will raise are announced with expectSheets() beforehand and compared
 * by title afterwards.
 */
#include "PreferenceTestSupport.h"

#include <gtest/gtest.h>

namespace {

using testing_support::FakePreferenceWindow;
using testing_support::PreferencesFixture;
using Field = preferences::Field;
using Box = preferences::Box;
using Choice = preferences::Choice;
using Strings = std::vector<std::string>;

class PreferenceWindowTest : public PreferencesFixture {
protected:
    // The window open, its welcome sheet seen.
    preferences::PreferenceWindowController& opened() {
        // The controls are filled from the settings by the time the window is shown, so whatever a
        // test wants to see in them has to be stored before it calls opened().
        auto& c = controller();
        c.showTheWindow();
        return c;
    }
    // A key that was not stored can read as false too, as the wake-up test below shows; a test
    // that must tell the two apart looks into prefs.stored or prefs.value().
    bool storedBool(const char* key) const { return prefs.boolValue(key); }
};

TEST_F(PreferenceWindowTest, FillsEveryControlFromTheSettingsOnce) {
    prefs.set("email", "me@example.org");
    prefs.set("serverPortAD", std::int64_t{465});
    prefs.set("authenticationAD", std::int64_t{3});
    prefs.set("clockoption", std::int64_t{3});
    prefs.set("useCountdown", false);
    prefs.set("reminderSoundPopUpButtonSelectedIndex", std::int64_t{1});
    prefs.set("selectedSoundFilename", "soft_chime.wav");
    prefs.set("rateIndex", std::int64_t{2});
    // Reaches the password field because of the authentication value set above: without an account
    // that signs in, the keyring would not be asked and the field would stay empty.
    credentials.stored = "secret";
    loginItems.present = true;
    controller();

    EXPECT_EQ(view.text(Field::email), "me@example.org");
    EXPECT_EQ(view.text(Field::serverPort), "465");
    EXPECT_EQ(view.text(Field::password), "secret");
    EXPECT_EQ(view.text(Field::versionInfo), "Dorvane 1.4");
    EXPECT_EQ(view.selected(Choice::authentication), 3);
    EXPECT_EQ(view.selected(Choice::clockOption), 3);
    EXPECT_EQ(view.selected(Choice::rate), 2);
    EXPECT_FALSE(view.isOn(Box::useCountdown));
    // Nothing was stored for this box or for the ssl box; with the countdown off, the absolute
    // time is the display that remains.
    EXPECT_TRUE(view.isOn(Box::useAbsolute));
    EXPECT_TRUE(view.isOn(Box::ssl));
    EXPECT_TRUE(view.isOn(Box::loginItem)); // the autostart entry is there
    EXPECT_TRUE(view.isOn(Box::showAtLogin));
    EXPECT_TRUE(view.previewCalendar);
    // The fake clock's starting time. The browse test further down moves the clock by 60 and
    // expects 700000060.
    EXPECT_EQ(view.previewDate, 700000000);
    // The order of the list gives the positions that the stored index counts in:
    // round_pop_click.wav is 0 and soft_chime.wav is 1.
    EXPECT_EQ(view.items[Choice::sound], (Strings{"round_pop_click.wav", "soft_chime.wav"}));
    EXPECT_EQ(view.selected(Choice::sound), 1);
    EXPECT_EQ(view.quickItems.size(), 9u);
    EXPECT_EQ(view.carriers.back(), "Unsure");
    EXPECT_EQ(mail.rates, (std::vector<std::int64_t>{2})); // the sending beat starts at the stored rate

    // Filled once: later edits stay whatever the settings say.
    view.type(Field::email, "typed@example.org");
    prefs.set("email", "other@example.org");
    controller().showTheWindow();
    EXPECT_EQ(view.text(Field::email), "typed@example.org");
    // Still one entry, so showing the window again does not pass the rate to the mail side a
    // second time.
    EXPECT_EQ(mail.rates.size(), 1u);
}

// Alerts play "selectedSoundFilename", or the default sound while none is chosen or the chosen one is
// gone: the Sound tab shows that one, whatever position was stored.
TEST_F(PreferenceWindowTest, TheSoundTabShowsTheSoundThatAlertsPlay) {
    sound.addResource("bright_ping.wav"); // listed before the default
    struct Case {
        const char* what;
        std::optional<std::string> chosen;
        std::int64_t storedIndex;
        const char* shown;
    };
    // The list positions are 0 for bright_ping.wav, 1 for round_pop_click.wav and 2 for
    // soft_chime.wav. In each row the stored index points at another sound than the expected one:
    // 0 would give bright_ping.wav in the first two, 2 would give soft_chime.wav in the last. A
    // controller that trusted the index would fail all three.
    const Case cases[] = {
        {"nothing chosen yet", std::nullopt, 0, "round_pop_click.wav"},
        {"a chosen sound", std::string("soft_chime.wav"), 0, "soft_chime.wav"},
        {"a chosen sound no longer there", std::string("gone.wav"), 2, "round_pop_click.wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The settings outlive each round, so the name from the row before is dropped first; the
        // row without a choice then holds wherever it stands in the table.
        prefs.remove("selectedSoundFilename");
        if (c.chosen)
            prefs.set("selectedSoundFilename", *c.chosen);
        prefs.set("reminderSoundPopUpButtonSelectedIndex", c.storedIndex);
        // A new window and controller for each row, because the sound list and its selection are
        // filled once, in init().
        FakePreferenceWindow window;
        preferences::PreferenceWindowController fresh({prefs, credentials, dialogs, scheduler, clock, log,
                                                       sound, workspace, loginItems, notices, mail, sync,
                                                       calendar, "Dorvane", "1.4", ""},
                                                      window);
        fresh.init();
        ASSERT_EQ(window.items[Choice::sound],
                  (Strings{"bright_ping.wav", "round_pop_click.wav", "soft_chime.wav"}));
        // Compared by name, since a position means nothing without the list. Were nothing selected
        // and the position -1, the cast would turn it into the largest std::size_t and at() would
        // throw, failing the test instead of reading outside the list.
        EXPECT_EQ(window.items[Choice::sound].at(static_cast<std::size_t>(window.selected(Choice::sound))),
                  c.shown);
    }
}

TEST_F(PreferenceWindowTest, APasswordTypedBeforeTheKeyringAnswersIsKept) {
    credentials.stored = "old";
    preferences::PreferenceWindowController c({prefs, credentials, dialogs, scheduler, clock, log, sound,
                                               workspace, loginItems, notices, mail, sync, calendar,
                                               "Dorvane", "1.4", ""},
                                              view);
    c.init();
    view.type(Field::password, "new");
    credentials.answer();
    EXPECT_EQ(view.text(Field::password), "new");
}

// The secret service is started only for a password somebody uses: an account that signs in, or the
// Mail Server tab the user looks at; the window opened on another tab asks nothing of the keyring.
TEST_F(PreferenceWindowTest, TheKeyringIsAskedOnlyForAnAccountThatSignsInOrTheMailServerTab) {
    credentials.stored = "kept";
    opened();
    // An empty queue alone could also mean that a request was already answered; the empty field
    // rules that out, as "kept" would be showing then.
    EXPECT_EQ(credentials.waiting(), 0u);
    EXPECT_EQ(view.text(Field::password), "");

    controller().mailServerTabShown();
    ASSERT_EQ(credentials.waiting(), 1u);
    credentials.answer();
    EXPECT_EQ(view.text(Field::password), "kept");
    controller().mailServerTabShown(); // once is enough while the window lives
    EXPECT_EQ(credentials.waiting(), 0u);

    // Saved without authentication and without the tab seen, nothing is stored either.
    FakePreferenceWindow window;
    // A second controller is needed here: the first has already asked for its password, so it
    // could not show that a save by itself leaves the keyring alone.
    preferences::PreferenceWindowController fresh({prefs, credentials, dialogs, scheduler, clock, log, sound,
                                                   workspace, loginItems, notices, mail, sync, calendar,
                                                   "Dorvane", "1.4", ""},
                                                  window);
    fresh.showTheWindow();
    EXPECT_TRUE(fresh.savePreferences());
    EXPECT_EQ(credentials.waiting(), 0u);
    // The password field was empty during that save, and the empty text did not replace the stored
    // password.
    EXPECT_EQ(credentials.stored, "kept");
}

TEST_F(PreferenceWindowTest, AnEmptyPortBecomes587) {
    opened();
    view.type(Field::serverPort, "");
    EXPECT_TRUE(controller().savePreferences());
    // The port is put into the field as well as into the settings, so the window shows what was
    // stored.
    EXPECT_EQ(view.text(Field::serverPort), "587");
    EXPECT_EQ(prefs.integerValue("serverPortAD"), 587);
    EXPECT_TRUE(prefs.written.find("serverPortAD")); // flushed
}

// Until the user chooses, the box shows the session's default (on in Wayland) and nothing is stored, so
// the default keeps following the session; once chosen, the choice is stored.
TEST_F(PreferenceWindowTest, AlertNotificationsFollowTheSessionUntilChosen) {
    for (bool wayland : {false, true}) {
        SCOPED_TRACE(wayland);
        prefs.remove("alertNotifications");
        alertNotificationsByDefault = wayland;
        // Built here and not by controller(), because the session's default has to be set before
        // init() fills the box from it, and each round needs a controller for which nothing was
        // chosen yet.
        preferences::PreferenceWindowController window(services(), view);
        window.setAlertNotificationsDefault(wayland);
        window.init();
        credentials.answer();
        EXPECT_EQ(view.isOn(Box::alertNotifications), wayland);
        EXPECT_TRUE(window.savePreferences());
        EXPECT_FALSE(prefs.value("alertNotifications")) << "nothing chosen, nothing stored";
        view.check(Box::alertNotifications, !wayland);
        EXPECT_TRUE(window.savePreferences());
        ASSERT_TRUE(prefs.value("alertNotifications"));
        EXPECT_EQ(prefs.boolValue("alertNotifications"), !wayland);
        // The box is back at the session's default, but now by choice. A save that merely compared
        // the box with the default would take this for untouched and lose the choice.
        view.check(Box::alertNotifications, wayland);
        EXPECT_TRUE(window.savePreferences());
        EXPECT_EQ(prefs.boolValue("alertNotifications"), wayland) << "a choice stays stored";
    }
}

// The Connection follows the port (465: TLS on connect) until the user picks one; the CA field is stored
// trimmed.
TEST_F(PreferenceWindowTest, TheConnectionFollowsThePortUntilChosen) {
    prefs.set("serverPortAD", std::int64_t{465});
    opened();
    // Nothing is stored under smtpConnectionAD, so this position comes from port 465 alone.
    EXPECT_EQ(view.selected(Choice::connection), 1);
    view.type(Field::serverPort, "587");
    view.type(Field::caFile, "  /home/ada/ca.pem ");
    EXPECT_TRUE(controller().savePreferences());
    EXPECT_FALSE(prefs.value("smtpConnectionAD")) << "untouched: still by the port";
    EXPECT_EQ(prefs.stringValue("smtpCAFileAD"), "/home/ada/ca.pem");
    view.select(Choice::connection, 0);
    EXPECT_TRUE(controller().savePreferences());
    ASSERT_TRUE(prefs.value("smtpConnectionAD"));
    EXPECT_EQ(prefs.integerValue("smtpConnectionAD"), 0);
    // The port is 587 by now, while position 1 is what port 465 stands for: a picked connection
    // wins over the port.
    view.select(Choice::connection, 1);
    EXPECT_TRUE(controller().savePreferences());
    EXPECT_EQ(prefs.integerValue("smtpConnectionAD"), 1);
}

TEST_F(PreferenceWindowTest, SendingEmailWithoutARecipientIsSwitchedOffAndTheRestIsStored) {
    prefs.set("sendEmail", true);
    opened();
    // Two edits that have nothing to do with email. They show that the failed check does not stop
    // the rest of the save.
    view.type(Field::phone, "5551234");
    view.check(Box::noReminder, true);
    expectSheets(1);
    controller().savePrefs();
    EXPECT_EQ(sheetTitles(), Strings{"No Email Address"});
    EXPECT_EQ(dialogs.beeps, 1);
    // Switched off in the settings and in the box alike. Because the switch is really off, a
    // second save would not raise the same sheet; the close control test below relies on this for
    // SMS.
    EXPECT_FALSE(storedBool("sendEmail"));
    EXPECT_FALSE(view.isOn(Box::sendEmail));
    EXPECT_EQ(prefs.stringValue("sms"), "5551234");
    EXPECT_TRUE(storedBool("noReminder"));
    EXPECT_TRUE(view.isShown()); // the sheet keeps the window open
    EXPECT_FALSE(controller().alertDisplayed());
}

TEST_F(PreferenceWindowTest, TheFirstFailingCheckIsTheOneShown) {
    struct Case {
        const char* name;
        bool sendEmail, sendSMS, email, phone, server, script;
        Strings sheets;
        bool result;
    };
    const std::string incomplete = "Email Server Settings Not Complete";
    // After the name come the two switches, then whether the email, the phone and the server
    // fields are filled, then the script switch. In the first row the phone is missing too, yet
    // one sheet is expected, the one for email, so that check runs before the SMS one. The third
    // row differs from the second in the script switch alone, which makes a mail server
    // unnecessary for email.
    const Case cases[] = {
        {"email and SMS both missing", true, true, false, false, true, false, {"No Email Address"}, false},
        {"email without a server", true, false, true, false, false, false, {incomplete}, false},
        {"email without a server, by the script", true, false, true, false, false, true, {}, true},
        {"SMS without a phone", false, true, false, false, true, false, {"SMS Settings Incomplete"}, false},
        {"SMS without a server", false, true, false, true, false, false, {incomplete}, false},
        {"all there", true, true, true, true, true, false, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A failing save switches features off in the settings, and the rows share one controller,
        // so each row starts from empty settings.
        prefs.stored = {};
        // From the second row on the controller is already filled and the boxes no longer follow
        // the settings. The save therefore has to take these three switches from the settings,
        // where the sending switches are stored as soon as they change.
        prefs.set("sendEmail", c.sendEmail);
        prefs.set("sendSMS", c.sendSMS);
        prefs.set("UseMailScript", c.script);
        view.type(Field::email, c.email ? "me@example.org" : "");
        view.type(Field::phone, c.phone ? "5551234" : "");
        view.type(Field::phoneBox, c.phone ? "vtext.com (Verizon)" : "");
        view.type(Field::emailAddress, c.server ? "me@example.org" : "");
        view.type(Field::smtpServerName, c.server ? "smtp.example.org" : "");
        // The fake keeps adding to this list, so without clearing it the titles of earlier rows
        // would be compared too.
        dialogs.asked.clear();
        expectSheets(static_cast<int>(c.sheets.size()));
        EXPECT_EQ(controller().savePreferences(), c.result);
        EXPECT_EQ(sheetTitles(), c.sheets);
        if (c.sheets == Strings{incomplete}) {
            // Email and SMS share this title; the end of the message is what tells which of the
            // two the check stopped at.
            EXPECT_NE(dialogs.asked[0].message.find(c.sendEmail ? "send email." : "send SMS."),
                      std::string::npos);
        }
    }
}

TEST_F(PreferenceWindowTest, NoDisplayOptionStoresNothingAfterIt) {
    opened();
    // With both time displays off there is nothing to show, which is the state the save refuses.
    // The edits after these two are there to prove that they stay unsaved.
    view.check(Box::useAbsolute, false);
    view.check(Box::useCountdown, false);
    view.check(Box::noReminder, true);
    view.check(Box::datePicker, false);
    view.select(Choice::clockOption, 4);
    view.type(Field::email, "typed@example.org");
    expectSheets(1);
    controller().savePrefs();
    EXPECT_EQ(sheetTitles(), Strings{"Queue Display Options"});
    EXPECT_EQ(view.tab, preferences::Tab::display);
    EXPECT_EQ(prefs.stringValue("email"), "typed@example.org"); // stored before the check
    // The keys are looked up in prefs.stored itself, because reading an absent one as a bool could
    // give the same false as a stored one. The display options belong together: either the check
    // passes and they are stored, or all of them keep their old state.
    for (const char* key :
         {"useAbsolute", "useCountdown", "noReminder", "clockoption", "datepicker", "loginItem"})
        EXPECT_FALSE(prefs.stored.find(key)) << key;
    // The clock icon and the other listeners hear nothing of a save that stopped part of the way.
    EXPECT_TRUE(notices.posted.empty());
    EXPECT_TRUE(view.isShown());
}

// Waking the computer for reminders: off by default; where the wake-up clock cannot be used the box is
// disabled with the reason under it, and a save keeps what was stored.
class WakeBoxTest : public PreferenceWindowTest, public ::testing::WithParamInterface<bool> {};

TEST_P(WakeBoxTest, IsStoredOnlyWhereTheComputerCanBeWoken) {
    const bool available = GetParam();
    // The argument is the reason why the wake-up clock cannot be used; std::nullopt means that it
    // can.
    auto& c = controller(available ? std::nullopt : std::optional<std::string>("No wake-up clock."));
    c.showTheWindow();
    EXPECT_FALSE(view.isOn(Box::wakeForReminders));
    EXPECT_EQ(view.enabledBoxes.at(Box::wakeForReminders), available);
    EXPECT_EQ(view.reasons.at(Box::wakeForReminders), available ? "" : "No wake-up clock.");
    // The fake lets a test check a disabled box. That way the save itself has to look at the
    // availability and cannot rely on the control being out of reach.
    view.check(Box::wakeForReminders, true);
    c.applyPrefs();
    EXPECT_EQ(prefs.boolValue("wakeForReminders"), available);
    // Where the clock is unavailable the key has to be absent, not stored as false; otherwise a
    // save on such a computer would overwrite an earlier choice.
    EXPECT_EQ(prefs.stored.find("wakeForReminders") != nullptr, available);
}

// Bool() supplies false and true, and the lambda turns them into readable test names in place of
// the numbers 0 and 1.
INSTANTIATE_TEST_SUITE_P(PreferenceWindow, WakeBoxTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Available" : "Unavailable"; });

TEST_F(PreferenceWindowTest, ASaveTellsTheIconThenTheRest) {
    opened();
    view.select(Choice::clockOption, 2);
    controller().applyPrefs();
    // The vector compares in order as well, so the same two notices the other way round would
    // fail.
    EXPECT_EQ(notices.posted, (Strings{"ChangeClockIcon 2", "updatePrefs 2"}));
    EXPECT_EQ(prefs.integerValue("clockoption"), 2);
    EXPECT_TRUE(view.isShown()); // apply keeps the window
}

TEST_F(PreferenceWindowTest, AUserNameWithoutPasswordIsCompleteWithoutAuthentication) {
    credentials.stored = "kept";
    opened();
    typeMailServer();
    view.select(Choice::authentication, 2);
    view.type(Field::username, "me");
    view.type(Field::password, "");
    EXPECT_TRUE(controller().savePreferences());
    // A user name without a password makes a usable account that does not sign in, so the flag for
    // sending without authentication is set and the other one is not, although an authentication
    // method was selected.
    EXPECT_TRUE(storedBool("useADPrefsNoAuth"));
    EXPECT_FALSE(storedBool("useADPrefs"));
    EXPECT_EQ(prefs.stringValue("usernameAD"), "me");
    // An empty password field is not a request to erase: no keyring call is waiting and the old
    // password survives.
    EXPECT_EQ(credentials.waiting(), 0u);
    EXPECT_EQ(credentials.stored, "kept");
}

TEST_F(PreferenceWindowTest, AFullAccountStoresThePasswordOnlyInTheKeyringAndOnlyWhenChanged) {
    credentials.stored = "old";
    opened();
    typeMailServer();
    view.select(Choice::authentication, 3);
    view.type(Field::username, "me");
    view.type(Field::password, "new secret");
    EXPECT_TRUE(controller().savePreferences());
    // The save has returned by now, but the fake keyring changes its password when the request is
    // answered, so the check has to come after this.
    credentials.answer();
    EXPECT_EQ(credentials.stored, "new secret");
    EXPECT_TRUE(storedBool("useADPrefs"));
    EXPECT_FALSE(storedBool("useADPrefsNoAuth"));
    // Goes through all the settings, whatever their key, because a leaked password could sit under
    // a name nobody thought of. isString() is tested first so that asString() is called on text
    // values alone.
    for (const auto& [key, value] : prefs.stored)
        EXPECT_FALSE(value.isString() && value.asString() == "new secret") << key;
    EXPECT_FALSE(log.anyContains("new secret"));

    controller().savePreferences();
    EXPECT_EQ(credentials.waiting(), 0u); // unchanged: the keyring is not asked again
}

TEST_F(PreferenceWindowTest, ARefusedKeyringKeepsTheOldPasswordAndSaysSo) {
    credentials.stored = "old";
    opened();
    typeMailServer();
    view.select(Choice::authentication, 2);
    view.type(Field::password, "new");
    // The save closes the window while the keyring request is still waiting. The refusal therefore
    // arrives with no window open, and the window has to be shown again to carry the sheet.
    controller().savePrefs();
    EXPECT_FALSE(view.isShown());
    // Setting this after the save is early enough, as the fake decides on the outcome when it
    // answers.
    credentials.refuse = true;
    expectSheets(1);
    credentials.answer();
    EXPECT_EQ(credentials.stored, "old");
    EXPECT_EQ(sheetTitles(), Strings{"Password Not Saved"});
    EXPECT_TRUE(view.isShown()); // the sheet comes on its window
}

TEST_F(PreferenceWindowTest, AnEmptySenderKeepsTheStoredOne) {
    prefs.set("emailAddressAD", "kept@example.org");
    opened();
    view.type(Field::emailAddress, "");
    controller().savePreferences();
    EXPECT_EQ(prefs.stringValue("emailAddressAD"), "kept@example.org");
    // Without a sender the mail server account counts as incomplete, so it is not marked as usable
    // even though the stored address stays.
    EXPECT_FALSE(storedBool("useADPrefs"));
}

TEST_F(PreferenceWindowTest, WhatNoLaterStepCouldUseIsRefusedBeforeAnythingIsStored) {
    struct Case {
        const char* port;
        const char* suffix;
        const char* sheet;
    };
    // Ports run from 1 to 65535, so 0 and 65536 are the nearest values outside; the others are not
    // plain numbers. A suffix is what follows the phone number: it may not contain a space, a
    // number in front of the @, or a second @. One leading @ is accepted, as the next test shows.
    const Case cases[] = {
        {"0", "", "Port Not Valid"},
        {"65536", "", "Port Not Valid"},
        {"58 7", "", "Port Not Valid"},
        {"smtp", "", "Port Not Valid"},
        {"-25", "", "Port Not Valid"},
        {"587", "txt att.net", "Carrier Suffix Not Valid"},
        {"587", "5551234@vtext.com", "Carrier Suffix Not Valid"},
        {"587", "@@vtext.com", "Carrier Suffix Not Valid"},
    };
    opened();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.port) + " / " + c.suffix);
        prefs.stored = {};
        dialogs.asked.clear();
        view.type(Field::serverPort, c.port);
        view.type(Field::phoneBox, c.suffix);
        // A valid edit in another field. It has to stay out of the settings too, which shows that
        // these checks run before the first value is stored, unlike the check of the display
        // options.
        view.type(Field::email, "someone@example.org");
        expectSheets(1);
        EXPECT_FALSE(controller().savePreferences());
        EXPECT_EQ(sheetTitles(), Strings{c.sheet});
        EXPECT_TRUE(prefs.stored.empty());
    }
}

TEST_F(PreferenceWindowTest, AddressesAreTrimmedAndListedSuffixesPass) {
    opened();
    view.type(Field::email, "  me@example.org\t");
    view.type(Field::smtpServerName, " smtp.example.org ");
    view.type(Field::serverPort, " 465 ");
    // The leading @ and the carrier's name in brackets pass the check and are stored as they were
    // typed.
    view.type(Field::phoneBox, "@txt.att.net (AT&T)");
    EXPECT_TRUE(controller().savePreferences());
    EXPECT_EQ(prefs.stringValue("email"), "me@example.org");
    EXPECT_EQ(view.text(Field::email), "me@example.org");
    EXPECT_EQ(prefs.stringValue("smtpServerNameAD"), "smtp.example.org");
    EXPECT_EQ(prefs.integerValue("serverPortAD"), 465);
    EXPECT_EQ(prefs.stringValue("phoneBox"), "@txt.att.net (AT&T)");
    // The suffix check and the list have to agree: a listed carrier that the check refused would
    // block the whole save for whoever picked it.
    for (const std::string& carrier : preferences::PreferenceWindowController::carriers()) {
        view.type(Field::phoneBox, carrier);
        EXPECT_TRUE(controller().savePreferences()) << carrier;
    }
}

TEST_F(PreferenceWindowTest, TheWelcomeSheetComesOnTheFirstShowingOnly) {
    auto& c = controller();
    // Building and filling the controller shows nothing by itself; the sheet belongs to the first
    // showTheWindow().
    EXPECT_EQ(view.welcomeSheets, 0);
    c.showTheWindow();
    c.cancel();
    c.showTheWindow();
    EXPECT_EQ(view.welcomeSheets, 1);
    EXPECT_EQ(view.showings, 2);
}

TEST_F(PreferenceWindowTest, TheWelcomeSheetsBoxIsStoredAtOnceAndItsButtonOpensThePage) {
    // Set before opened(), because the fake runs it while the window is being shown, in place of
    // the user's clicks on the sheet.
    view.onWelcome = [&] {
        EXPECT_TRUE(view.isOn(Box::showAtLogin));
        view.check(Box::showAtLogin, false);
        controller().showAtLoginChanged();
        controller().endWelcomeWindowVisitWebsite();
    };
    opened();
    // The key means the opposite of the box: unchecking "show at login" is stored as true. No save
    // was made, so the box's own handler stored it.
    EXPECT_TRUE(prefs.boolValue(store::kHidePreferencesAtLogin));
    EXPECT_EQ(view.welcomeEnded, 1);
    EXPECT_EQ(workspace.calls, (Strings{"front", "openURL https://example.org/"}));
}

TEST_F(PreferenceWindowTest, CancelKeepsWhatWasTypedForTheNextSave) {
    opened();
    view.type(Field::email, "edited@example.org");
    controller().cancel();
    EXPECT_FALSE(view.isShown());
    // Cancel hides the window without storing or resetting anything. As the controls are filled
    // once, the edit is still there at the next showing.
    EXPECT_EQ(prefs.stringValue("email"), "");
    controller().showTheWindow();
    EXPECT_EQ(view.text(Field::email), "edited@example.org");
    controller().savePrefs();
    EXPECT_EQ(prefs.stringValue("email"), "edited@example.org");
    EXPECT_FALSE(view.isShown());
}

TEST_F(PreferenceWindowTest, TheCloseControlClosesOnlyAfterASaveThatFoundNothingMissing) {
    // SMS switched on with no phone number is what makes the first save raise its sheet.
    prefs.set("sendSMS", true);
    opened();
    expectSheets(1);
    EXPECT_FALSE(controller().windowShouldClose());
    EXPECT_TRUE(view.isShown());
    EXPECT_TRUE(controller().windowShouldClose()); // "sendSMS" was switched off by the first save
    EXPECT_FALSE(view.isShown());
}

TEST_F(PreferenceWindowTest, TheSyncTabIsRefreshedWhileTheWindowIsShown) {
    opened();
    sync.usable = true;
    sync.on = true;
    sync.status = "Up to date";
    // The status is polled by a timer on the fake scheduler, so changes in the sync fake show
    // after some time has passed; 0.3 is enough for one round.
    scheduler.advance(0.3);
    EXPECT_EQ(view.syncStatus, "Up to date");
    EXPECT_EQ(view.syncAvailability, "usable");
    EXPECT_TRUE(view.isOn(Box::useSync));
    EXPECT_TRUE(view.enabledBoxes[Box::useSync]);
    // sync.on stays true here: a sync that cannot be used shows the box off and disabled whatever
    // the stored choice is.
    sync.usable = false;
    scheduler.advance(0.3);
    EXPECT_FALSE(view.isOn(Box::useSync));
    EXPECT_FALSE(view.enabledBoxes[Box::useSync]);

    controller().cancel();
    sync.status = "later";
    scheduler.advance(1);
    EXPECT_EQ(view.syncStatus, "Up to date"); // no refreshing behind a closed window
    // Closing the window removes the timer itself, so nothing goes on running and ignoring its
    // results.
    EXPECT_EQ(scheduler.pendingTimers(), 0u);

    controller().iCloudStateChanged("yellow_merge");
    EXPECT_EQ(view.syncPicture, "graphics_yellow_merge.png");
    // A state without a picture leaves the last one in place. A known state is turned into a file
    // name, as "yellow_merge" into "graphics_yellow_merge.png".
    controller().iCloudStateChanged("purple");
    EXPECT_EQ(view.syncPicture, "graphics_yellow_merge.png");
}

TEST_F(PreferenceWindowTest, ControlsThatStoreTheirSettingAtOnce) {
    opened();
    view.check(Box::sendEmail, true);
    controller().sendEmailChanged();
    view.check(Box::pickSoundRandomly, true);
    controller().pickSoundRandomlyChanged();
    view.select(Choice::rate, 1);
    controller().beatChanged();
    view.select(Choice::contentType, 1);
    controller().contentTypeChanged();
    // No save was made in this test, so finding the values in prefs.written shows that each
    // handler stores and flushes its own setting.
    EXPECT_TRUE(prefs.written.find("sendEmail")->asBool());
    EXPECT_TRUE(prefs.written.find("pickSoundRandomly")->asBool());
    EXPECT_EQ(prefs.written.find("rateIndex")->asInteger(), 1);
    EXPECT_EQ(prefs.written.find("contentTypeIndex")->asInteger(), 1);
    EXPECT_EQ(mail.rates.back(), 1);
}

TEST_F(PreferenceWindowTest, ChoosingASoundPlaysAndStoresIt) {
    opened();
    view.select(Choice::sound, 1);
    controller().reminderSoundPopUpAction();
    EXPECT_EQ(sound.playedNames(), Strings{"soft_chime.wav"});
    EXPECT_EQ(prefs.written.find("selectedSoundFilename")->asString(), "soft_chime.wav");
    EXPECT_EQ(prefs.written.find("reminderSoundPopUpButtonSelectedIndex")->asInteger(), 1);

    sound.resources.erase("round_pop_click.wav"); // gone since the list was made
    // Position 0 is still in the window's list although its file is gone. Such a choice is neither
    // played nor stored, so the earlier sound stays the one that alerts play.
    view.select(Choice::sound, 0);
    controller().reminderSoundPopUpAction();
    EXPECT_EQ(sound.played.size(), 1u);
    EXPECT_EQ(prefs.stringValue("selectedSoundFilename"), "soft_chime.wav");
}

TEST_F(PreferenceWindowTest, StartAtLoginActsAtOnceAndIsStoredByTheNextSave) {
    opened();
    view.check(Box::loginItem, true);
    controller().loginItem();
    EXPECT_TRUE(loginItems.present);
    // The autostart entry changes at once, while the setting waits for a save; the two can differ
    // in between.
    EXPECT_FALSE(prefs.stored.find("loginItem"));
    controller().applyPrefs();
    EXPECT_TRUE(storedBool("loginItem"));

    // The reason has no full stop at its end; the sheet puts it after its own sentence and adds
    // one.
    loginItems.failure = "the folder /home/u/.config/autostart cannot be written: Permission denied";
    view.check(Box::loginItem, false);
    expectSheets(1);
    controller().loginItem();
    EXPECT_EQ(sheetTitles(), Strings{"Could Not Stop Starting at Login"});
    EXPECT_NE(dialogs.asked[0].message.find("Permission denied"), std::string::npos);
    EXPECT_EQ(dialogs.asked[0].message,
              "Dorvane could not remove itself from the programs that start when you "
              "log in: the folder /home/u/.config/autostart cannot be written: "
              "Permission denied.");
    EXPECT_TRUE(view.isOn(Box::loginItem)); // the box shows what is true
}

TEST_F(PreferenceWindowTest, TheDatePreviewAndTheDefaultTasksBrowse) {
    opened();
    // Moves the time so that the check below can tell a date read afresh from the one taken when
    // the window was filled.
    clock.advance(60);
    view.check(Box::datePicker, false);
    controller().changePicker();
    EXPECT_FALSE(view.previewCalendar);
    EXPECT_EQ(view.previewDate, 700000060);

    // The answers are used in order: the first browse is cancelled and must leave the field alone,
    // the second picks a file.
    dialogs.chooseNextOpenPath(std::nullopt);
    dialogs.chooseNextOpenPath("/home/u/task.sh");
    view.type(Field::taskPath, "earlier");
    controller().browse();
    EXPECT_EQ(view.text(Field::taskPath), "earlier");
    controller().browse();
    EXPECT_EQ(view.text(Field::taskPath), "/home/u/task.sh");
    EXPECT_TRUE(view.isShown());
}

TEST_F(PreferenceWindowTest, TheTestButtonsGoToTheMailSide) {
    opened();
    controller().sendTestMail();
    controller().sendTestSMS();
    controller().setRecipientToMe();
    // Makes the diagnosis fail, so that its result can be seen to come back through the
    // controller.
    mail.networkUp = false;
    EXPECT_FALSE(controller().diagnoseNetworkWithSaving());
    EXPECT_EQ(mail.calls, (Strings{"mail", "sms", "me", "diagnose"}));
}

} // namespace
