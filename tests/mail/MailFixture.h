/*
 * Gives the notifier tests a complete mail account and a set of fakes, so that no real server,
 * keyring or waiting is involved. A test changes preferences or fakes, calls notifier() and then
 * moves time with advance(), which also answers password reads; what was sent, shown or logged is
 * read from the fakes. Conversations do not end by themselves: the test finishes them on the fake
 * transport.
 */
#pragma once

#include "FakeCredentialStore.h"
#include "FakeNetwork.h"
#include "FakeSmtpTransport.h"
#include "FakeUserIdentity.h"
#include "ManualClock.h"
#include "ManualScheduler.h"
#include "MemoryPreferencesStore.h"
#include "RecordingAlerts.h"
#include "RecordingLog.h"
#include "RecordingScriptRunner.h"
#include "ScriptedDialogs.h"
#include "mail/MailNotifier.h"
#include "store/RegisteredDefaults.h"

#include <gtest/gtest.h>
#include <memory>

namespace mail_test {

// The notifier over fakes, in virtual time, with a complete account on a server off this machine.
class MailFixture : public ::testing::Test {
protected:
    MailFixture() {
        prefs.registerDefaults(store::registeredDefaults());
        prefs.set("email", plist::Value("ada@example.org"));
        prefs.set("emailAddressAD", plist::Value("ada@mail.example.org"));
        prefs.set("smtpServerNameAD", plist::Value("smtp.example.org"));
        prefs.set("serverPortAD", plist::Value(std::int64_t{587}));
        prefs.set("useSSL", plist::Value(true));
        prefs.set("authenticationAD", plist::Value(std::int64_t{2}));
        prefs.set("usernameAD", plist::Value("ada"));
        prefs.set("sms", plist::Value("5551234"));
        prefs.set("phoneBox", plist::Value("@vtext.com (Verizon)"));
        // An unusual string, so that secretAppearsAnywhere() cannot find it by chance.
        credentials.stored = "s3cret-Pa55";
    }

    // Built at the first call, with the clock and the scheduler as separate services that share
    // one virtual time.
    mail::MailNotifier& notifier() {
        if (!notifier_)
            notifier_ = std::make_unique<mail::MailNotifier>(
                mail::MailServices{scheduler, clock, prefs, log, dialogs, alerts, credentials, network,
                                   scripts, identity, transport},
                config());
        return *notifier_;
    }

    static mail::MailConfig config() {
        mail::MailConfig c;
        c.defaultSmsGatewayDomain = "gateway.example";
        return c;
    }

    // Advances virtual time and answers password reads on the way, as an unlocked secret service
    // would: at once.
    void advance(double seconds) {
        // Answered on both sides of the step: first the reads already waiting, so that their mail
        // can move on while time passes, then those asked for during the step.
        credentials.answer();
        scheduler.advance(seconds);
        credentials.answer();
    }

    // Looks through the log lines and the panels only; requests handed to the transport hold the
    // password by design and are not searched.
    bool secretAppearsAnywhere() const {
        for (const auto& line : log.lines)
            if (line.find(credentials.stored) != std::string::npos)
                return true;
        return alerts.anyPanelContains(credentials.stored);
    }

    // Must come before the scheduler, which is constructed from it and moves it.
    testing_support::ManualClock clock{plist::Date{800000000}};
    testing_support::ManualScheduler scheduler{clock};
    testing_support::MemoryPreferencesStore prefs;
    testing_support::RecordingLog log;
    testing_support::ScriptedDialogs dialogs;
    testing_support::RecordingAlerts alerts;
    testing_support::FakeCredentialStore credentials;
    testing_support::FakeNetwork network;
    testing_support::RecordingScriptRunner scripts;
    testing_support::FakeUserIdentity identity;
    testing_support::FakeSmtpTransport transport;
    // Last, so that it is destroyed before the fakes it was given.
    std::unique_ptr<mail::MailNotifier> notifier_;
};

} // namespace mail_test
