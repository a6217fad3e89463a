#pragma once

#include "FakeCredentialStore.h"
#include "FakePreferenceWindow.h"
#include "ManualScheduler.h"
#include "MemoryPreferencesStore.h"
#include "RecordingLog.h"
#include "RecordingSound.h"
#include "RecordingWorkspace.h"
#include "ScriptedDialogs.h"
#include "preferences/PreferenceWindowController.h"
#include "store/RegisteredDefaults.h"

#include <gtest/gtest.h>
#include <optional>

namespace testing_support {

// A preferences window over fakes, its settings registered as at start-up.
class PreferencesFixture : public ::testing::Test {
protected:
    PreferencesFixture() {
        prefs.registerDefaults(store::registeredDefaults());
        sound.addResource("round_pop_click.wav");
        sound.addResource("soft_chime.wav");
    }

    preferences::PreferenceWindowController& controller() {
        if (!controller_) {
            controller_.emplace(preferences::PreferenceServices{prefs, credentials, dialogs, scheduler, clock,
                                                                log, sound, workspace, loginItems, notices,
                                                                mail, sync, calendar, "Dorvane", "1.4",
                                                                "https://example.org/"},
                                view);
            controller_->init();
            credentials.answer();
        }
        return *controller_;
    }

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

    MemoryPreferencesStore prefs;
    FakeCredentialStore credentials;
    ScriptedDialogs dialogs;
    ManualClock clock{plist::Date{700000000}};
    ManualScheduler scheduler{clock};
    RecordingLog log;
    RecordingSound sound;
    RecordingWorkspace workspace;
    FakeLoginItems loginItems;
    RecordingPreferenceNotices notices;
    RecordingMailTests mail;
    FakePreferenceSync sync;
    FakePreferenceCalendar calendar;
    FakePreferenceWindow view;

private:
    std::optional<preferences::PreferenceWindowController> controller_;
};

} // namespace testing_support
