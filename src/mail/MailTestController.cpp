/*
 * Checks what the preferences window holds, then sends a test message in one of two ways. With a
 * mail script the message is handed over and a sheet asks the user to wait, since no result comes
 * back here. Without one, sendTest shows a progress line and the sheet follows when the outcome
 * arrives. If the network is down, both tests stop and go through the diagnosis question instead.
 * The "me" button only fills in the recipient field.
 */
#include "mail/MailTestController.h"

#include "i18n/Translate.h"
#include "mail/MailAddresses.h"
#include "mail/MailNotifier.h"
#include "platform/services/Dialogs.h"
#include "platform/services/UserIdentity.h"

namespace mail {

using Field = MailTestView::Field;

// Only references are kept, so the view, the notifier and the dialogs must outlive the controller.
MailTestController::MailTestController(MailTestView& view, MailNotifier& mail, services::Dialogs& dialogs)
    : view_(view), mail_(mail), dialogs_(dialogs) {}

void MailTestController::sendTestMail() {
    if (view_.text(Field::email).empty())
        return view_.showAlertSheet(i18n::tr("No recipient!"),
                                    i18n::tr("Please enter an email address you would like to send "
                                             "email reminders to on the Preferences tab."));
    // The sender, server and port fields matter only when no script does the sending; the
    // recipient is needed either way.
    if (!mail_.useMailScript()) {
        if (view_.text(Field::emailAddress).empty())
            return view_.showAlertSheet(
                i18n::tr("No sender!"),
                i18n::tr("Please enter an email address for the mail account you want to send from."));
        if (view_.text(Field::smtpServerName).empty())
            return view_.showAlertSheet(i18n::tr("No mail server!"),
                                        i18n::tr("Please enter the name of the mail server."));
        if (view_.text(Field::serverPort).empty())
            return view_.showAlertSheet(i18n::tr("No port entered!"),
                                        i18n::tr("Please enter the port to contact your mail server."));
    }
    // Asked after the field checks because the diagnosis saves and closes the window: with a field
    // missing, the user gets the sheet and keeps the window open to fill it in.
    if (!mail_.networkConnectionIsUp()) {
        diagnoseNetworkWithSaving();
        return;
    }
    (void)view_.savePreferences();
    if (mail_.useMailScript()) {
        mail_.sendEmailWithSubject(i18n::translated(kTestEmailSubject), i18n::translated(kTestEmailText));
        return view_.showAlertSheet(
            i18n::tr("Test email sent."),
            i18n::tr("Please wait. If you don't receive the message check that the recipient "
                     "email address and email server account are entered correctly."));
    }
    sendTest(trimmedText(view_.text(Field::email)), kTestEmailSubject, kTestEmailText, false);
}

// Sent at once; the sheet comes with the server's answer.
void MailTestController::sendTest(const std::string& to, const char* subject, const char* text, bool sms) {
    if (sms)
        // TRANSLATORS: %1 is the address the test goes to
        view_.showTestProgress(i18n::fill(i18n::tr("Sending the test SMS to %1\u2026"), {to}));
    else
        // TRANSLATORS: %1 is the address the test goes to
        view_.showTestProgress(i18n::fill(i18n::tr("Sending the test email to %1\u2026"), {to}));
    // The answer can come long after this call returns, so the lambda holds its own copies of to
    // and sms. The guard drops the answer once the controller is gone, as the lambda would
    // otherwise use a dead view_.
    mail_.sendTestMessage(
        to, i18n::translated(subject), i18n::translated(text),
        owner_.guard([this, to, sms](const SmtpOutcome&, const std::string& failure) {
            // Cleared before either sheet, on success and failure alike, because the buttons wait
            // while the line has text. After that the failure text alone decides which sheet
            // appears; the outcome is not looked at.
            view_.showTestProgress({});
            if (!failure.empty())
                return view_.showAlertSheet(
                    sms ? i18n::tr("Test SMS Not Sent") : i18n::tr("Test Email Not Sent"), failure);
            if (sms)
                return view_.showAlertSheet(
                    i18n::tr("Test SMS sent."),
                    i18n::fill(
                        // TRANSLATORS: %1 is the address the test went to
                        i18n::tr("Your mail server accepted the test message for %1. If your phone does not "
                                 "receive it, check your phone number and your carrier's email suffix."),
                        {to}));
            view_.showAlertSheet(
                i18n::tr("Test email sent."),
                i18n::fill(
                    // TRANSLATORS: %1 is the address the test went to
                    i18n::tr("Your mail server accepted the test email for %1. If it does not arrive, check "
                             "the recipient address and your spam folder."),
                    {to}));
        }));
}

// More than a check: it writes 587 into an empty port field and passes the computed completeness
// to the view. The result depends only on the sender address and the server name. When one of them
// is empty it returns false and leaves the view's completeness as it was, though the port may
// already be filled in.
bool MailTestController::serverFieldsComplete() {
    if (view_.text(Field::serverPort).empty())
        view_.setText(Field::serverPort, "587");
    const int filled =
        int(!view_.text(Field::emailAddress).empty()) + int(!view_.text(Field::smtpServerName).empty());
    // Stays 0 without authentication; otherwise 1, plus 1 each for a username and a password, so 3
    // means a complete login.
    int score = 0;
    if (view_.authenticationIndex() != 0)
        score = 1 + int(!view_.text(Field::username).empty()) + int(!view_.text(Field::password).empty());
    if (filled != 2)
        return false;
    // A login with a username but no password scores 2 and is passed on as (false, true), the same
    // as no authentication. It does not make the function return false.
    if (score == 3)
        view_.setServerCompleteness(true, false);
    else
        view_.setServerCompleteness(false, true);
    return true;
}

// Unlike the test email, this asks about the network before looking at any field, so a missing
// connection is dealt with ahead of an incomplete form.
void MailTestController::sendTestSMS() {
    if (!mail_.networkConnectionIsUp()) {
        diagnoseNetworkWithSaving();
        return;
    }
    // With a script the && stops early, so serverFieldsComplete does not run and the port field is
    // left alone.
    if (!mail_.useMailScript() && !serverFieldsComplete())
        return view_.showAlertSheet(
            i18n::tr("Email Server Settings Not Complete"),
            i18n::tr("Not all necessary fields have been filled out in the Mail Server preferences "
                     "tab. Please enter all necessary information."));
    const std::string suffix = view_.text(Field::phoneBox);
    const std::string phone = view_.text(Field::phone);
    if (suffix.empty() || phone.empty())
        return view_.showAlertSheet(i18n::tr("Phone Number Invalid"),
                                    i18n::tr("Please enter a phone number and your carrier's email suffix."));
    const std::string address = mail_.smsGatewayAddress(phone, suffix);
    if (address.empty()) // a suffix of nothing but "@" or "(...)"
        return view_.showAlertSheet(i18n::tr("Phone Number Invalid"),
                                    i18n::tr("Please enter a phone number and your carrier's email suffix."));
    if (!mail_.useMailScript())
        return sendTest(address, kTestSMSSubject, kTestSMSText, true);
    // The arguments follow the order of the script's placeholders: name, address, subject,
    // content. The name is the user's own, as the window's fields read here give only a number and
    // a suffix.
    mail_.runMailScript(mail_.identity().fullUserName(), address, i18n::translated(kTestSMSSubject),
                        i18n::translated(kTestSMSText));
    view_.showAlertSheet(
        i18n::tr("Test SMS sent."),
        i18n::tr("Please wait. If you don't receive the message check that your phone number, "
                 "carrier's email suffix and email server account are entered correctly."));
}

// Returns true without touching the window when the network is up. Otherwise the result is false
// whichever button is pressed, because starting the diagnosis does not mean there is a connection
// yet.
bool MailTestController::diagnoseNetworkWithSaving() {
    if (mail_.networkConnectionIsUp())
        return true;
    dialogs_.beep();
    // Comes before the question, so the settings are saved whatever the answer is; declining
    // brings the window back below.
    view_.savePrefsAndClose();
    services::Question question;
    question.title = i18n::translated(kNotConnectedTitle);
    question.message = i18n::translated(kRunDiagnosticsQuestion);
    question.defaultButton = i18n::trc("button", "OK");
    question.alternateButton = i18n::trc("button", "No");
    if (dialogs_.ask(question) == services::Button::Default)
        mail_.startNetworkDiagnosis();
    else
        view_.showPreferencesWindow();
    return false;
}

// Only a found address changes the recipient field. The other statuses each show a sheet and leave
// what was typed there.
void MailTestController::setRecipientToMe() {
    const auto own = mail_.identity().ownEmailAddress();
    switch (own.status) {
    case services::UserIdentity::Status::inaccessible:
        return view_.showAlertSheet(i18n::tr("Dorvane could not access your Contacts."),
                                    i18n::tr("That's odd."));
    case services::UserIdentity::Status::noCard:
        return view_.showAlertSheet(
            i18n::tr("Dorvane could not access your card in Contacts."),
            i18n::tr("Set your address in your address book's own card, in the EMAIL variable of your "
                     "session, or as user.email in your git configuration."));
    case services::UserIdentity::Status::noAddress:
        return view_.showAlertSheet(i18n::tr("There are no emails in your Contacts card."),
                                    i18n::tr("You'll have to fill in this field manually."));
    case services::UserIdentity::Status::found:
        // A found status with an empty address does nothing, so it cannot wipe an address already
        // entered.
        if (!own.address.empty())
            view_.setText(Field::email, own.address);
        return;
    }
}

} // namespace mail
