#pragma once

#include "mail/MailTestController.h"
#include "preferences/MailTests.h"

namespace services {
class Dialogs;
}
namespace preferences {
class PreferenceWindowController;
class PreferenceWindowView;
} // namespace preferences

namespace app {

// The preferences window's mail buttons reach the mail side: the test email, the test SMS, "me" and
// the network check run through mail's own controller, reading and writing the window's fields.
class PreferencesMail : public preferences::MailTests, private mail::MailTestView {
public:
    PreferencesMail(mail::MailNotifier& mail, services::Dialogs& dialogs)
        : mail_(mail), tests_(*this, mail, dialogs) {}

    // The window, once it exists (it is made with this object).
    void bind(preferences::PreferenceWindowController& controller, preferences::PreferenceWindowView& view) {
        controller_ = &controller;
        view_ = &view;
    }

    void sendTestMail() override;
    void sendTestSMS() override;
    void setRecipientToMe() override;
    bool diagnoseNetworkWithSaving() override;
    // The pacing reads the stored rate itself.
    void setRate(std::int64_t rateIndex) override;

private:
    // mail::MailTestView, over the window.
    std::string text(Field field) const override;
    void setText(Field field, const std::string& text) override;
    int authenticationIndex() const override;
    void setServerCompleteness(bool useADPrefs, bool useADPrefsNoAuth) override;
    bool savePreferences() override;
    void savePrefsAndClose() override;
    void showAlertSheet(const std::string& title, const std::string& text) override;
    void showPreferencesWindow() override;
    void showTestProgress(const std::string& text) override;

    bool bound() const { return controller_ && view_; }

    mail::MailNotifier& mail_;
    mail::MailTestController tests_;
    preferences::PreferenceWindowController* controller_ = nullptr;
    preferences::PreferenceWindowView* view_ = nullptr;
};

} // namespace app
