/*
 * Fills the preferences window from the stored settings, checks what the user typed and writes it
 * back. The first init() fills the controls; from then on the view holds the unsaved state, which
 * savePreferences() checks with checkInput() before its helpers copy it to the store. A failed
 * check reports through doAlert(), whose count of alerts savePrefs() uses to decide whether the
 * window closes. The mail password takes its own path, to and from the credentials service, and
 * its answers arrive in callbacks. A repeating timer refreshes the status text until the window is
 * closed.
 */
#include "preferences/PreferenceWindowController.h"

#include "i18n/Translate.h"
#include "platform/services/Clock.h"
#include "platform/services/CredentialStore.h"
#include "platform/services/Dialogs.h"
#include "platform/services/Log.h"
#include "platform/services/LoginItems.h"
#include "platform/services/PreferencesStore.h"
#include "platform/services/Sound.h"
#include "platform/services/Workspace.h"
#include "preferences/MailTests.h"
#include "preferences/PreferenceSides.h"
#include "preferences/PreferenceValidation.h"
#include "store/RegisteredDefaults.h"

#include <algorithm>

namespace preferences {

namespace {

// The pause between two runs of setStatusText() while the timer is going, a little over three a
// second.
constexpr double kStatusSeconds = 0.3;
// Read by the alert windows' desktop notifications.
constexpr const char* kAlertNotificationsKey = "alertNotifications";

// A stored text setting as the field shows it; a port stored as a number reads as its digits.
std::string fieldText(const services::PreferencesStore& prefs, const char* key) {
    const plist::Value* v = prefs.find(key);
    if (v && v->isString())
        return v->asString();
    if (v && v->isNumber())
        return std::to_string(v->asInteger());
    // A missing key, or a value that is neither text nor number, leaves the field empty.
    return {};
}

// Turns a stored number into a list position, with -1 for no selection. The upper bound also keeps
// the cast to int from overflowing: 1000 passes, while 5000000000 gives -1.
int storedIndex(const services::PreferencesStore& prefs, const char* key) {
    const std::int64_t v = prefs.integerValue(key);
    return v < 0 || v > 1000 ? -1 : static_cast<int>(v);
}

// "/sounds/pop.wav" gives "pop.wav"; a path without a slash comes back whole.
std::string lastComponent(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

// The choices in the form they are stored in, with "Unsure" in English. The list is static, so the
// returned reference stays valid after the call.
const std::vector<std::string>& PreferenceWindowController::carriers() {
    static const std::vector<std::string> list = {
        "txt.att.net (AT&T)",
        "tmomail.net (T-Mobile)",
        "vtext.com (Verizon)",
        "msg.fi.google.com (Google Fi)",
        "email.uscc.net (US Cellular)",
        "mymetropcs.com (Metro by T-Mobile)",
        "sms.myboostmobile.com (Boost Mobile)",
        "sms.cricketwireless.net (Cricket)",
        "txt.bell.ca (Bell)",
        "pcs.rogers.com (Rogers)",
        "msg.telus.com (Telus)",
        "Unsure",
    };
    return list;
}

namespace {

std::string unsureCarrier() {
    // TRANSLATORS: the last choice of the carrier list, for a user who does not know the carrier's
    // email-to-SMS gateway; the hint beside the list tells to choose it by this name.
    return i18n::trc("sms carrier", "Unsure");
}

} // namespace

// Only "Unsure" is translated. The store keeps the English word, so a setting saved under one
// language is still recognised under another.
std::string PreferenceWindowController::shownCarrier(const std::string& stored) {
    return stored == "Unsure" ? unsureCarrier() : stored;
}

// The inverse of shownCarrier(). Text read from the carrier field has to pass through here before
// it is checked or stored, or the translated word would be taken for a carrier's domain.
std::string PreferenceWindowController::storedCarrier(const std::string& shown) {
    return shown == unsureCarrier() ? std::string("Unsure") : shown;
}

PreferenceWindowController::PreferenceWindowController(PreferenceServices services,
                                                       PreferenceWindowView& view)
    : s_(std::move(services)), view_(view) {
    // Bound in the body, once the members are set up, because this hands the view a reference to
    // the controller.
    view_.bind(*this);
}

// The timer's callback holds a plain this without owner_.guard, so the timer has to be cancelled
// before the object goes away.
PreferenceWindowController::~PreferenceWindowController() {
    stopStatusTimer();
}

// Later calls do nothing. savePreferences() calls this too, because a save before the window was
// first shown would otherwise copy blank controls over the stored settings.
void PreferenceWindowController::init() {
    if (filled_)
        return;
    // Set before the filling starts, so a call that comes back here during it returns at once.
    filled_ = true;
    s_.workspace.bringToFront();
    fillControls();
    s_.calendar.setTablesChanged(owner_.guard([this] { reloadCalendarTab(); }));
    reloadCalendarTab();
    view_.setText(Field::versionInfo, s_.applicationName + " " + s_.version);
    alertDisplayed_ = false;
    // The sending beat, once for the life of the program.
    s_.mail.setRate(s_.prefs.integerValue("rateIndex"));
}

// Lists are filled before anything is selected in them, since a position means nothing until its
// items are there. The keys have to match those the saving methods write.
void PreferenceWindowController::fillControls() {
    const auto& p = s_.prefs;
    std::vector<std::string> shownCarriers;
    for (const std::string& carrier : carriers())
        shownCarriers.push_back(shownCarrier(carrier));
    view_.setCarriers(shownCarriers);
    // The positions in this list and the following ones are the numbers that get stored, so moving
    // or inserting an entry would change the meaning of saved settings. Here 0 is no
    // authentication, 2 is PLAIN and 3 is CRAM-MD5.
    view_.setItems(
        Choice::authentication,
        // TRANSLATORS: no authentication with the mail server; the other choices are the methods' names.
        {i18n::trc("mail server authentication", "None"), "", "PLAIN", "CRAM-MD5"});
    // TRANSLATORS: how the connection to the mail server is encrypted; STARTTLS is a protocol's name.
    view_.setItems(Choice::connection, {"STARTTLS", i18n::tr("TLS on connect")});
    view_.setItems(Choice::rate,
                   {i18n::tr("One message every 10 seconds"), i18n::tr("One message every 20 seconds"),
                    i18n::tr("One message every 30 seconds")});
    view_.setItems(Choice::contentType, {i18n::tr("Plain text"), i18n::tr("Rich text (as HTML)")});
    view_.setItems(Choice::defaultTask,
                   {i18n::tr("Open Web Address"), i18n::tr("Play File"), i18n::tr("Open File"),
                    i18n::tr("Launch Application"), i18n::tr("Run Script")});

    for (auto [field, key] : {std::pair{Field::email, "email"},
                              {Field::phone, "sms"},
                              {Field::phoneBox, "phoneBox"},
                              {Field::emailAddress, "emailAddressAD"},
                              {Field::smtpServerName, "smtpServerNameAD"},
                              {Field::serverPort, "serverPortAD"},
                              {Field::username, "usernameAD"},
                              {Field::taskPath, "defaultTaskPath"}})
        view_.setText(field, field == Field::phoneBox ? shownCarrier(fieldText(p, key)) : fieldText(p, key));
    for (auto [box, key] : {std::pair{Box::sendEmail, "sendEmail"},
                            {Box::sendSMS, "sendSMS"},
                            {Box::noReminder, "noReminder"},
                            {Box::ssl, "useSSL"},
                            {Box::useHotKeys, "useGlobalHotKeys"},
                            {Box::useAbsolute, "useAbsolute"},
                            {Box::useCountdown, "useCountdown"},
                            {Box::useDefaultTask, "useDefaultTask"},
                            {Box::datePicker, "datepicker"},
                            {Box::pickSoundRandomly, "pickSoundRandomly"},
                            {Box::importEvents, "importEventsFromCalendar"}})
        view_.setOn(box, p.boolValue(key));
    // Whether Dorvane starts at login is whether its autostart entry is there, not what was last saved.
    view_.setOn(Box::loginItem, s_.loginItems.isLoginItem());
    view_.setOn(Box::showAtLogin, !p.boolValue(store::kHidePreferencesAtLogin));
    view_.setOn(Box::wakeForReminders, p.boolValue(store::kWakeForReminders));
    // wakeUnavailable_ holds the reason when waking cannot be used. The box is then greyed out
    // with that reason, and savePreferences() leaves the stored choice untouched.
    view_.setEnabled(Box::wakeForReminders, !wakeUnavailable_);
    view_.setUnavailableReason(Box::wakeForReminders, wakeUnavailable_.value_or(std::string()));
    view_.select(Choice::authentication, storedIndex(p, "authenticationAD"));
    // The mail side's keys; the Connection follows the port (465: TLS on connect) until one is chosen.
    if (p.value("smtpConnectionAD")) {
        // -1 matches no position in the list, which marks the connection as chosen by the user and
        // not derived from the port.
        connectionShownByPort_ = -1;
        view_.select(Choice::connection, p.integerValue("smtpConnectionAD") == 1 ? 1 : 0);
    } else {
        // Port 465 gives 1, another port such as 587 gives 0. The derived position is remembered
        // so that storeServerFields() can tell a real choice from this default. fieldText() makes
        // a port stored as text and one stored as a number compare alike.
        connectionShownByPort_ = fieldText(p, "serverPortAD") == "465" ? 1 : 0;
        view_.select(Choice::connection, connectionShownByPort_);
    }
    view_.setText(Field::caFile, fieldText(p, "smtpCAFileAD"));
    // Until a choice is stored, the box shows the default.
    view_.setOn(Box::alertNotifications, p.value(kAlertNotificationsKey) ? p.boolValue(kAlertNotificationsKey)
                                                                         : alertNotificationsDefault_);
    view_.select(Choice::defaultTask, storedIndex(p, "defaultTask"));
    view_.select(Choice::clockOption, storedIndex(p, "clockoption"));
    view_.select(Choice::rate, storedIndex(p, "rateIndex"));
    view_.select(Choice::contentType, storedIndex(p, "contentTypeIndex"));
    view_.setDatePreview(p.boolValue("datepicker"), s_.clock.now().secondsSince2001);
    view_.setQuickRemindItems(quickRemindTitles());
    fillSounds();
    setStatusText();
    // The keyring is asked only for an account that signs in, or once the user looks at the Mail
    // Server tab: opening the window must not start the secret service for a password nobody uses.
    if (passwordAsked_ || p.integerValue("authenticationAD") > 0)
        readPassword();
    fillSyncControls();
}

void PreferenceWindowController::fillSounds() {
    // The paths stay in the same order as the titles built from them, so one position serves for
    // both.
    alertSoundPaths_ = s_.sound.soundResourcePaths();
    std::vector<std::string> titles;
    for (const std::string& path : alertSoundPaths_)
        titles.push_back(lastComponent(path));
    view_.setItems(Choice::sound, titles);
    // The pop-up shows the sound an alert plays, not the stored position alone (the first sound until the
    // user picked one): the chosen file while it is among the sounds, else the one alerts fall back to.
    const auto chosen = s_.prefs.value("selectedSoundFilename");
    auto playing = std::find(titles.begin(), titles.end(),
                             chosen && chosen->isString() ? chosen->asString() : std::string());
    if (playing == titles.end())
        playing = std::find(titles.begin(), titles.end(), std::string("round_pop_click.wav"));
    // With the sounds a.wav and round_pop_click.wav and no chosen file, this selects 1. The stored
    // position counts only when neither the chosen file nor the fallback is in the list.
    view_.select(Choice::sound, playing != titles.end()
                                    ? static_cast<int>(playing - titles.begin())
                                    : storedIndex(s_.prefs, "reminderSoundPopUpButtonSelectedIndex"));
}

// The first look at the tab asks for the password; later visits find passwordAsked_ set and do
// nothing.
void PreferenceWindowController::mailServerTabShown() {
    if (!passwordAsked_)
        readPassword();
}

void PreferenceWindowController::readPassword() {
    // Set before the request and not in its answer, so opening the tab while the answer is pending
    // does not ask a second time.
    passwordAsked_ = true;
    s_.credentials.readPassword(owner_.guard([this](const std::string& password) {
        // Remembered even when the field is left alone, because storePassword() compares against
        // it.
        storedPassword_ = password;
        // What the user typed meanwhile wins over the stored password.
        if (view_.text(Field::password).empty())
            view_.setText(Field::password, password);
    }));
}

// storedPassword_ is updated only when the keyring reports success. After a refusal it still holds
// the old value, so the next save sees a difference and tries again.
void PreferenceWindowController::storePassword(const std::string& password) {
    if (storedPassword_ == password)
        return; // unchanged: no keyring prompt for nothing
    s_.credentials.storePassword(password, owner_.guard([this, password](bool stored) {
        if (stored) {
            storedPassword_ = password;
            return;
        }
        s_.log.line("The mail server password was not stored: the keyring refused");
        doAlert(
            i18n::tr("Password Not Saved"),
            i18n::tr("Dorvane could not store the mail server password in your keyring: it is locked, or the "
                     "request was dismissed. The password stored before is kept; save again to retry."));
    }));
}

void PreferenceWindowController::showTheWindow() {
    init();
    startStatusTimer();
    view_.show();
    // exchange returns the old flag and sets it in one step, so the welcome sheet runs on the
    // first call alone.
    if (!std::exchange(welcomeShown_, true))
        showWelcomeWindow();
}

// Writes the trimmed text back to the view, so later reads of the same field get it as well. A
// field that needs no trimming is not touched.
std::string PreferenceWindowController::trimmedField(Field field) {
    const std::string text = view_.text(field);
    std::string trimmed = trimmedText(text);
    if (trimmed != text)
        view_.setText(field, trimmed);
    return trimmed;
}

// What would break a later step is refused before anything is stored.
bool PreferenceWindowController::checkInput() {
    // The results are dropped on purpose: the saving steps read these fields from the view again
    // and find them trimmed there.
    for (Field f : {Field::email, Field::phone, Field::phoneBox, Field::emailAddress, Field::smtpServerName,
                    Field::serverPort})
        trimmedField(f);
    if (view_.text(Field::serverPort).empty())
        view_.setText(Field::serverPort, "587");
    // "70000" and "abc" are refused here. storeServerFields() uses the parsed port without another
    // test, so this check has to come before it.
    if (!portNumber(view_.text(Field::serverPort))) {
        view_.selectTab(Tab::mailServer);
        doAlert(i18n::tr("Port Not Valid"),
                i18n::tr("The mail server's port must be a whole number from 1 to 65535, such as 587."));
        return false;
    }
    // Checked in the stored form, the one that savePreferences() writes.
    if (!validCarrierSuffix(storedCarrier(view_.text(Field::phoneBox)))) {
        view_.selectTab(Tab::reminders);
        doAlert(
            i18n::tr("Carrier Suffix Not Valid"),
            i18n::tr("The carrier's email suffix is a domain such as txt.att.net, without spaces or a second "
                     "\"@\"."));
        return false;
    }
    return checkSyncInput();
}

// Returns how many of the sender address and the server name are filled in, from 0 to 2;
// storeCompleteness() needs 2. An empty field is not written, so the value stored earlier stays.
int PreferenceWindowController::storeServerFields() {
    int filled = 0;
    for (auto [field, key] :
         {std::pair{Field::emailAddress, "emailAddressAD"}, {Field::smtpServerName, "smtpServerNameAD"}}) {
        const std::string text = view_.text(field);
        if (!text.empty()) {
            s_.prefs.set(key, text);
            ++filled;
        }
    }
    // The port can be dereferenced because checkInput() has filled in an empty one and refused an
    // invalid one.
    s_.prefs.set("serverPortAD", static_cast<std::int64_t>(*portNumber(view_.text(Field::serverPort))));
    s_.prefs.set("useSSL", view_.isOn(Box::ssl));
    // A list without a selection reports a negative position, which is stored as the first entry.
    const int connection = std::max(0, view_.selected(Choice::connection));
    // With port 465 and nothing stored, the list shows 1. Leaving it there writes no key, so the
    // connection goes on following the port. Picking STARTTLS gives 0, which differs, and from
    // then on the key exists and is written on later saves.
    if (s_.prefs.value("smtpConnectionAD") || connection != connectionShownByPort_) {
        s_.prefs.set("smtpConnectionAD", static_cast<std::int64_t>(connection));
        connectionShownByPort_ = -1;
    }
    s_.prefs.set("smtpCAFileAD", trimmedField(Field::caFile));
    s_.prefs.set("authenticationAD",
                 static_cast<std::int64_t>(std::max(0, view_.selected(Choice::authentication))));
    return filled;
}

// Returns 0 without authentication; otherwise 1, plus 1 for a user name and 1 for a password. Only
// 3 counts as a full sign-in in storeCompleteness(). Empty fields leave what was stored before.
int PreferenceWindowController::storeAuthenticationFields() {
    if (view_.selected(Choice::authentication) <= 0)
        return 0;
    int score = 1;
    if (const std::string user = view_.text(Field::username); !user.empty()) {
        s_.prefs.set("usernameAD", user);
        ++score;
    }
    if (const std::string password = view_.text(Field::password); !password.empty()) {
        storePassword(password);
        ++score;
    }
    return score;
}

// The two flags say whether the mail server is used with a sign-in or without. Two server fields
// and a score of 3 set useADPrefs; the same fields with a lower score set useADPrefsNoAuth. With
// fewer fields both flags keep their previous values and are written again.
bool PreferenceWindowController::storeCompleteness(int serverFields, int score) {
    const bool complete = serverFields == 2;
    if (complete) {
        useADPrefs_ = score == 3;
        useADPrefsNoAuth_ = !useADPrefs_;
    }
    s_.prefs.set("useADPrefs", useADPrefs_);
    s_.prefs.set("useADPrefsNoAuth", useADPrefsNoAuth_);
    return complete;
}

// Returns true when there is nothing to complain about. At most one alert is shown for each call,
// with email problems before SMS ones.
bool PreferenceWindowController::checkSending(bool mailServerComplete) {
    // Both switches are read from the store, where sendEmailChanged() and sendSMSChanged() put
    // them as soon as they change. The copies are kept because the code below may turn the stored
    // ones off, and the choice of alert still needs to know what the user had asked for.
    const bool sendEmail = s_.prefs.boolValue("sendEmail");
    const bool sendSMS = s_.prefs.boolValue("sendSMS");
    const bool noEmail = view_.text(Field::email).empty();
    const bool noPhone =
        storedCarrier(view_.text(Field::phoneBox)).empty() || view_.text(Field::phone).empty();
    // Sending without a recipient is switched off in the store and in the view. If both kinds lack
    // one, both are switched off although just the email alert appears.
    if (sendEmail && noEmail) {
        s_.prefs.set("sendEmail", false);
        view_.setOn(Box::sendEmail, false);
    }
    if (sendSMS && noPhone) {
        s_.prefs.set("sendSMS", false);
        view_.setOn(Box::sendSMS, false);
    }
    // A mail script takes the place of the server settings but not of the recipient, so it is
    // tested only in the server branches.
    const bool script = s_.prefs.boolValue("UseMailScript");
    if (sendEmail && noEmail) {
        doAlert(i18n::tr("No Email Address"),
                i18n::tr("You need to enter an email address you would like to send email reminders to."));
    } else if (sendEmail && !mailServerComplete && !script) {
        doAlert(i18n::tr("Email Server Settings Not Complete"),
                i18n::tr(
                    "Necessary fields have not been completed in the Mail Server preferences tab. You should "
                    "enter all necessary information to send email."));
    } else if (sendSMS && noPhone) {
        doAlert(
            i18n::tr("SMS Settings Incomplete"),
            i18n::tr(
                "You need to enter a correct phone number and carrier email suffix to send SMS messages."));
    } else if (sendSMS && !mailServerComplete && !script) {
        doAlert(i18n::tr("Email Server Settings Not Complete"),
                i18n::tr(
                    "Necessary fields have not been completed in the Mail Server preferences tab. You should "
                    "enter all necessary information to send SMS."));
    } else {
        return true;
    }
    return false;
}

// A failed checkInput() ends the save before the settings are written. A failed checkSending()
// does not: the remaining settings are still stored, and only the result turns false.
bool PreferenceWindowController::savePreferences() {
    init();
    if (!checkInput())
        return false;
    storeSyncChoice();
    const int serverFields = storeServerFields();
    const int score = storeAuthenticationFields();
    const bool result = checkSending(storeCompleteness(serverFields, score));

    auto& p = s_.prefs;
    p.set("email", view_.text(Field::email));
    p.set("sms", view_.text(Field::phone));
    p.set("phoneBox", storedCarrier(view_.text(Field::phoneBox)));
    p.set("useGlobalHotKeys", view_.isOn(Box::useHotKeys));
    p.set("useDefaultTask", view_.isOn(Box::useDefaultTask));
    p.set("defaultTask", static_cast<std::int64_t>(std::max(0, view_.selected(Choice::defaultTask))));
    p.set("defaultTaskPath", view_.text(Field::taskPath));

    // Without one of these two boxes the queue would have no display form, so the tab that holds
    // them is brought to the front.
    if (!view_.isOn(Box::useAbsolute) && !view_.isOn(Box::useCountdown)) {
        view_.selectTab(Tab::display);
        doAlert(i18n::tr("Queue Display Options"),
                i18n::tr("Please choose at least one queue display option."));
        return false;
    }
    // No icon picked (a stored number without a picture): the stored one stays.
    const int picked = view_.selected(Choice::clockOption);
    const std::int64_t clockoption = picked >= 0 ? picked : p.integerValue("clockoption");
    p.set("useAbsolute", view_.isOn(Box::useAbsolute));
    p.set("useCountdown", view_.isOn(Box::useCountdown));
    p.set("noReminder", view_.isOn(Box::noReminder));
    // Stored once chosen; until then it follows the session.
    if (p.value(kAlertNotificationsKey) || view_.isOn(Box::alertNotifications) != alertNotificationsDefault_)
        p.set(kAlertNotificationsKey, view_.isOn(Box::alertNotifications));
    if (!wakeUnavailable_) // a box that could not be used keeps what was stored
        p.set(store::kWakeForReminders, view_.isOn(Box::wakeForReminders));
    p.set("clockoption", clockoption);

    // Both messages carry the clock option under "value". They are posted after it is stored, so a
    // receiver that looks in the store finds the same number.
    const plist::Dictionary info{{"value", clockoption}};
    s_.notices.postNotification("ChangeClockIcon", info);
    s_.notices.postNotification("updatePrefs", info);

    p.set("datepicker", view_.isOn(Box::datePicker));
    p.set("loginItem", view_.isOn(Box::loginItem));
    p.flush();
    return result;
}

// Closing the window saves first, and a false result keeps it open. The decision rests on the
// returned value, while savePrefs() goes by the alerts shown.
bool PreferenceWindowController::windowShouldClose() {
    if (!savePreferences())
        return false;
    close();
    return true;
}

void PreferenceWindowController::savePrefs() {
    // Counting from zero covers alerts that the result of the save does not report. If the keyring
    // refuses the password while the save is still running, the window stays open although
    // savePreferences() may return true.
    alertsShown_ = 0;
    savePreferences();
    // A check that failed put up its sheet: the window stays so the user can mend the field.
    if (alertsShown_ == 0)
        close();
}

// The result is not needed, because the window stays open either way.
void PreferenceWindowController::applyPrefs() {
    savePreferences();
}

// Drops the unsaved contents of the fields from the save but takes nothing back: controls that act
// at once have already stored their change.
void PreferenceWindowController::cancel() {
    close();
}

// Hiding ends the status refresh as well; showTheWindow() starts it again.
void PreferenceWindowController::close() {
    view_.hide();
    stopStatusTimer();
}

void PreferenceWindowController::doAlert(const std::string& title, const std::string& text) {
    // Stays set while the alert is up and is cleared on both ways out, so an exception from the
    // dialog does not leave it standing.
    alertDisplayed_ = true;
    // Counted before the dialog opens and not lowered afterwards; savePrefs() sets it back to
    // zero.
    ++alertsShown_;
    s_.dialogs.beep();
    if (!view_.isShown())
        view_.show(); // a sheet belongs on its window, even when an answer came after it closed
    try {
        s_.dialogs.ask({title, text, i18n::tr("OK"), {}});
    } catch (...) {
        alertDisplayed_ = false;
        throw;
    }
    alertDisplayed_ = false;
}

void PreferenceWindowController::startStatusTimer() {
    // Keeps a second showTheWindow() from starting another timer. Overwriting the handle would
    // leave the first one running with no way to cancel it.
    if (statusTimer_)
        return;
    statusTimer_ = s_.scheduler.scheduleRepeating(kStatusSeconds, [this] { setStatusText(); });
}

void PreferenceWindowController::stopStatusTimer() {
    if (statusTimer_)
        s_.scheduler.cancel(*statusTimer_);
    // Cleared so that startStatusTimer() can start anew and a second stop does nothing. close()
    // and the destructor may both come through here.
    statusTimer_.reset();
}

} // namespace preferences
