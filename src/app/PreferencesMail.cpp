/*
 * Connects the preferences window's mail buttons with the mail test controller, in both
 * directions. A button calls one of the public methods, which passes the request to tests_; that
 * controller then reads and writes the window through the private view methods. bind must have
 * supplied the window first: the methods that start a test check this, while the view methods use
 * the pointers unchecked.
 */
#include "app/PreferencesMail.h"

#include "mail/MailNotifier.h"
#include "preferences/PreferenceViews.h"
#include "preferences/PreferenceWindowController.h"

namespace app {

namespace {

preferences::Field windowField(mail::MailTestView::Field field) {
    using F = mail::MailTestView::Field;
    // There is no default case, so a compiler can warn when a new field lacks its counterpart.
    // Password leaves the switch by break, which gives the function a return at its end.
    switch (field) {
    case F::email:
        return preferences::Field::email;
    case F::phone:
        return preferences::Field::phone;
    case F::phoneBox:
        return preferences::Field::phoneBox;
    case F::emailAddress:
        return preferences::Field::emailAddress;
    case F::smtpServerName:
        return preferences::Field::smtpServerName;
    case F::serverPort:
        return preferences::Field::serverPort;
    case F::username:
        return preferences::Field::username;
    case F::password:
        break;
    }
    return preferences::Field::password;
}

} // namespace

void PreferencesMail::sendTestMail() {
    if (bound())
        tests_.sendTestMail();
}

void PreferencesMail::sendTestSMS() {
    if (bound())
        tests_.sendTestSMS();
}

void PreferencesMail::setRecipientToMe() {
    if (bound())
        tests_.setRecipientToMe();
}

bool PreferencesMail::diagnoseNetworkWithSaving() {
    // Without a window the check is skipped and the answer is true.
    return !bound() || tests_.diagnoseNetworkWithSaving();
}

void PreferencesMail::setRate(std::int64_t) {
    mail_.beatChanged();
}

std::string PreferencesMail::text(Field field) const {
    const std::string shown = view_->text(windowField(field));
    // The carrier box shows a text of its own, so its value is turned into the stored form before
    // the mail side sees it; other fields pass as shown.
    return field == Field::phoneBox ? preferences::PreferenceWindowController::storedCarrier(shown) : shown;
}

void PreferencesMail::setText(Field field, const std::string& text) {
    view_->setText(windowField(field), text);
}

int PreferencesMail::authenticationIndex() const {
    return view_->selected(preferences::Choice::authentication);
}

void PreferencesMail::setServerCompleteness(bool, bool) {
    // The window works out its own when it saves.
}

bool PreferencesMail::savePreferences() {
    return controller_->savePreferences();
}

void PreferencesMail::savePrefsAndClose() {
    controller_->savePrefs();
}

void PreferencesMail::showAlertSheet(const std::string& title, const std::string& text) {
    controller_->doAlert(title, text);
}

void PreferencesMail::showPreferencesWindow() {
    controller_->showTheWindow();
}

} // namespace app

namespace app {

void PreferencesMail::showTestProgress(const std::string& text) {
    view_->setText(preferences::Field::mailTestStatus, text);
}

} // namespace app
