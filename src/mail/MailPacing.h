#pragma once

#include "platform/services/Scheduler.h"

#include <cstdint>
#include <functional>

namespace services {
class Log;
class PreferencesStore;
} // namespace services

namespace mail {

// The periods of the pacing: a beat of (rate index + 1) units, each sender polling for its turn.
struct PacingTimes {
    double beatUnitSeconds = 10.0;
    double pollSeconds = 1.0;
};

// The one pacing of the whole program: at most one conversation at a time, and a new one only after a
// beat. Beats do not add up: one flag.
class MailPacing {
public:
    MailPacing(services::Scheduler& scheduler, services::PreferencesStore& prefs, services::Log& log,
               PacingTimes times = {});
    ~MailPacing();
    MailPacing(const MailPacing&) = delete;
    MailPacing& operator=(const MailPacing&) = delete;

    // Creates the beat once, with the rate stored in "rateIndex" (0 when absent).
    void startBeat();
    // A beat that finds the last one unused stops the beat: nothing is waiting for mail, and an idle
    // program must not wake every few seconds. The first use starts it again.
    void beatAction();
    // A sender starts its conversation with the beat it waited for.
    void consumeBeat();
    // The user picked another rate: the beat restarts with it.
    void beatChanged();
    double beatPeriod() const;
    const PacingTimes& times() const { return times_; }

    std::int64_t outgoingMailCount = 0;
    // Told when a message is done with (sent or given up): the count beside the tray icon follows.
    std::function<void()> countChanged;
    bool mailSendInProgress = false;
    bool mailBeatReady = false;
    // The user was told that mail waits for the keyring; once per wait.
    bool keyringNoticeShown = false;
    std::int64_t beatRateIndex = 0;

private:
    void createBeat();

    services::Scheduler& scheduler_;
    services::PreferencesStore& prefs_;
    services::Log& log_;
    PacingTimes times_;
    services::Scheduler::TimerId beatTimer_ = 0;
    bool beatIdle_ = false; // stopped with a beat ready
};

} // namespace mail
