// The controls of the preferences window that act the moment they change, the welcome sheet and the
// test buttons.

#include "i18n/Translate.h"
#include "platform/services/Clock.h"
#include "platform/services/Dialogs.h"
#include "platform/services/Log.h"
#include "platform/services/LoginItems.h"
#include "platform/services/PreferencesStore.h"
#include "platform/services/Sound.h"
#include "platform/services/Workspace.h"
#include "preferences/MailTests.h"
#include "preferences/PreferenceSides.h"
#include "preferences/PreferenceWindowController.h"
#include "store/RegisteredDefaults.h"

#include <utility>

namespace preferences {

// The desktop's entry is changed first and the box follows the outcome. On failure the box is read
// back from isLoginItem(), so it shows what is really set up and not the click.
void PreferenceWindowController::loginItem() {
    const bool on = view_.isOn(Box::loginItem);
    const std::optional<std::string> failure = s_.loginItems.setLoginItem(on);
    if (!failure)
        return; // "loginItem" itself is stored by the next save
    s_.log.line("Start at login not changed: " + *failure);
    // Corrected before the alert goes up, so the box already tells the real state while the
    // message is read.
    view_.setOn(Box::loginItem, s_.loginItems.isLoginItem());
    doAlert(on ? i18n::tr("Could Not Start at Login") : i18n::tr("Could Not Stop Starting at Login"),
            i18n::fill(
                on
                    // TRANSLATORS: %1 is the reason, as the desktop gave it.
                    ? i18n::tr("Dorvane could not add itself to the programs that start when you log in: %1.")
                    // TRANSLATORS: %1 is the reason, as the desktop gave it.
                    : i18n::tr("Dorvane could not remove itself from the programs that start when you log "
                               "in: %1."),
                {*failure}));
}

// Changes the preview alone; savePreferences() stores the box under "datepicker".
void PreferenceWindowController::changePicker() {
    view_.setDatePreview(view_.isOn(Box::datePicker), s_.clock.now().secondsSince2001);
}

// The window comes back before the answer is looked at, so a cancelled chooser restores it too. A
// chosen path goes into the field alone and reaches "defaultTaskPath" with the next save.
void PreferenceWindowController::browse() {
    view_.hide();
    services::OpenPanel panel;
    panel.title = i18n::tr("Choose the Default Task's File");
    // TRANSLATORS: the button of a file chooser.
    panel.prompt = i18n::trc("file chooser button", "Choose");
    const std::optional<std::string> path = s_.dialogs.choosePathToOpen(panel);
    view_.show();
    if (path)
        view_.setText(Field::taskPath, *path);
}

// Two keys record the choice. The position is stored at once, the file name only after the sound's
// bytes were found. fillSounds() looks for the name first, so picking a row without bytes leaves
// the earlier name in force, and that sound is selected again at the next fill while it is still
// in the list.
void PreferenceWindowController::reminderSoundPopUpAction() {
    const int index = view_.selected(Choice::sound);
    if (index < 0)
        return;
    s_.prefs.set("reminderSoundPopUpButtonSelectedIndex", static_cast<std::int64_t>(index));
    const std::string title = view_.selectedTitle(Choice::sound);
    std::optional<std::vector<std::uint8_t>> wav = s_.sound.soundResourceNamed(title);
    if (!wav || wav->empty()) {
        s_.prefs.flush();
        return; // a sound that cannot be found changes nothing
    }
    s_.sound.playOnce(std::move(*wav));
    s_.prefs.set("selectedSoundFilename", title);
    s_.prefs.flush();
}

namespace {

// Flushes straight after setting, so a change made here holds even if the user then leaves through
// cancel(), which stores nothing.
void storeNow(services::PreferencesStore& prefs, const char* key, plist::Value value) {
    prefs.set(key, std::move(value));
    prefs.flush();
}

} // namespace

void PreferenceWindowController::sendEmailChanged() {
    storeNow(s_.prefs, "sendEmail", view_.isOn(Box::sendEmail));
}

void PreferenceWindowController::sendSMSChanged() {
    storeNow(s_.prefs, "sendSMS", view_.isOn(Box::sendSMS));
}

// The index goes to the store and to the mail side as well, because init() hands the stored rate
// over just once and a later change would not reach the mail side otherwise. A negative index
// means no selection and leaves both alone.
void PreferenceWindowController::beatChanged() {
    const int index = view_.selected(Choice::rate);
    if (index < 0)
        return;
    storeNow(s_.prefs, "rateIndex", static_cast<std::int64_t>(index));
    s_.mail.setRate(index);
}

void PreferenceWindowController::contentTypeChanged() {
    if (const int index = view_.selected(Choice::contentType); index >= 0)
        storeNow(s_.prefs, "contentTypeIndex", static_cast<std::int64_t>(index));
}

void PreferenceWindowController::pickSoundRandomlyChanged() {
    storeNow(s_.prefs, "pickSoundRandomly", view_.isOn(Box::pickSoundRandomly));
}

void PreferenceWindowController::showAtLoginChanged() {
    // The key has the opposite sense of the box: a ticked box stores false. showWelcomeWindow()
    // and fillControls() turn it round again when they read it.
    storeNow(s_.prefs, store::kHidePreferencesAtLogin, !view_.isOn(Box::showAtLogin));
}

// The box is set from the store before the sheet runs, so the sheet starts with the current
// choice. showTheWindow() calls this the first time the window is shown.
void PreferenceWindowController::showWelcomeWindow() {
    view_.setOn(Box::showAtLogin, !s_.prefs.boolValue(store::kHidePreferencesAtLogin));
    view_.runWelcomeSheet();
}

void PreferenceWindowController::endWelcomeWindow() {
    view_.endWelcomeSheet();
}

void PreferenceWindowController::endWelcomeWindowVisitWebsite() {
    view_.endWelcomeSheet();
    goToWebsite();
}

void PreferenceWindowController::goToWebsite() {
    s_.workspace.openURL(s_.productPage);
}

void PreferenceWindowController::importMacPreferences() {
    s_.notices.importMacPreferences();
}

void PreferenceWindowController::sendTestMail() {
    s_.mail.sendTestMail();
}

void PreferenceWindowController::sendTestSMS() {
    s_.mail.sendTestSMS();
}

void PreferenceWindowController::setRecipientToMe() {
    s_.mail.setRecipientToMe();
}

bool PreferenceWindowController::diagnoseNetworkWithSaving() {
    return s_.mail.diagnoseNetworkWithSaving();
}

} // namespace preferences
