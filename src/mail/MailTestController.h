#pragma once

#include "i18n/Translate.h"
#include "tasks/TaskRunner.h"

#include <memory>
#include <string>

namespace services {
class Dialogs;
class UserIdentity;
} // namespace services

namespace mail {

class MailNotifier;

// What the test buttons read and change in the preferences window (its view and controller).
class MailTestView {
public:
    enum class Field { email, phone, phoneBox, emailAddress, smtpServerName, serverPort, username, password };

    virtual ~MailTestView() = default;

    virtual std::string text(Field field) const = 0;
    virtual void setText(Field field, const std::string& text) = 0;
    virtual int authenticationIndex() const = 0;
    // The last computed completeness of the mail server fields.
    virtual void setServerCompleteness(bool useADPrefs, bool useADPrefsNoAuth) = 0;
    // Stores the window's settings; its result is what saving answers.
    virtual bool savePreferences() = 0;
    // Saves and closes the window (it stays open when saving put up a sheet).
    virtual void savePrefsAndClose() = 0;
    // A beep, then a sheet on the window with a title, a text and "OK".
    virtual void showAlertSheet(const std::string& title, const std::string& text) = 0;
    virtual void showPreferencesWindow() = 0;
    // A line beside the test buttons while a test message is on its way; empty when none is. The buttons
    // wait meanwhile.
    virtual void showTestProgress(const std::string& text) = 0;
};

inline constexpr const char* kTestEmailSubject = i18n::noop("Dorvane Test Email");
inline constexpr const char* kTestEmailText = i18n::noop("Your mail server settings in Dorvane are correct!");
inline constexpr const char* kTestSMSSubject = i18n::noop("Test Reminder!");
inline constexpr const char* kTestSMSText = i18n::noop("Test Message!");

// The preferences window's test email, test SMS and "me" buttons.
class MailTestController {
public:
    MailTestController(MailTestView& view, MailNotifier& mail, services::Dialogs& dialogs);

    void sendTestMail();
    void sendTestSMS();
    void setRecipientToMe();
    // True when the network is up; otherwise saves and closes the window, asks about the network
    // settings, and false.
    bool diagnoseNetworkWithSaving();

private:
    bool serverFieldsComplete();
    void sendTest(const std::string& to, const char* subject, const char* text, bool sms);

    MailTestView& view_;
    MailNotifier& mail_;
    services::Dialogs& dialogs_;
    tasks::Owner owner_; // last
};

} // namespace mail
