#pragma once

#include "FakePreferenceWindow.h"
#include "PreferenceFakes.h"
#include "preferences/PreferenceWindowController.h"

#include <gtest/gtest.h>
#include <optional>

namespace testing_support {

// A preferences window over fakes, its settings registered as at start-up.
class PreferencesFixture : public ::testing::Test, protected PreferenceFakes {
protected:
    preferences::PreferenceWindowController&
    controller(std::optional<std::string> wakeUnavailable = "No wake-up clock in tests.") {
        if (!controller_) {
            controller_.emplace(services(), view);
            controller_->setAlertNotificationsDefault(alertNotificationsByDefault);
            controller_->setWakeAlarmUnavailable(std::move(wakeUnavailable));
            controller_->init();
            credentials.answer();
        }
        return *controller_;
    }

    bool alertNotificationsByDefault = false; // as in an X11 session

    // The answers every sheet the test expects gets.
    void expectSheets(int count) {
        for (int i = 0; i < count; ++i)
            dialogs.answerNext(services::Button::Default);
    }
    std::vector<std::string> sheetTitles() const {
        std::vector<std::string> titles;
        for (const auto& q : dialogs.asked)
            titles.push_back(q.title);
        return titles;
    }

    // A mail server the checks count as complete without authentication.
    void typeMailServer() {
        view.type(FakePreferenceWindow::Field::emailAddress, "me@example.org");
        view.type(FakePreferenceWindow::Field::smtpServerName, "smtp.example.org");
    }

    FakePreferenceWindow view;

private:
    std::optional<preferences::PreferenceWindowController> controller_;
};

} // namespace testing_support
