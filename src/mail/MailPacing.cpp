/*
 * Limits how often mail may start by means of a repeating timer that raises one ready flag.
 * Senders take the flag through consumeBeat; if a beat finds it still raised, the timer stops
 * until the next use. A timer id of 0 means that no timer is running.
 */
#include "mail/MailPacing.h"

#include "platform/services/Log.h"
#include "platform/services/PreferencesStore.h"

#include <algorithm>
#include <cstdio>

namespace mail {

namespace {

// The radio group offers a handful of rates; a hand-edited file must not make the beat spin or vanish.
std::int64_t storedRateIndex(const services::PreferencesStore& prefs) {
    return std::clamp<std::int64_t>(prefs.integerValue("rateIndex"), 0, 1000);
}

std::string intervalLine(double seconds) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "Time Interval: %f", seconds);
    return buffer;
}

} // namespace

MailPacing::MailPacing(services::Scheduler& scheduler, services::PreferencesStore& prefs, services::Log& log,
                       PacingTimes times)
    : scheduler_(scheduler), prefs_(prefs), log_(log), times_(times) {}

MailPacing::~MailPacing() {
    if (beatTimer_ != 0)
        scheduler_.cancel(beatTimer_);
}

// With the default unit of 10 seconds, index 0 gives 10 seconds and index 2 gives 30.
double MailPacing::beatPeriod() const {
    return double(beatRateIndex + 1) * times_.beatUnitSeconds;
}

void MailPacing::createBeat() {
    // The callback holds this, so the destructor must cancel the timer.
    beatTimer_ = scheduler_.scheduleRepeating(beatPeriod(), [this] { beatAction(); });
}

void MailPacing::beatAction() {
    if (mailBeatReady && beatTimer_ != 0) {
        scheduler_.cancel(beatTimer_);
        // The flag stays raised while idle, so the next message need not wait for a beat.
        beatTimer_ = 0;
        beatIdle_ = true;
    }
    mailBeatReady = true;
}

void MailPacing::consumeBeat() {
    mailBeatReady = false;
    if (beatIdle_) {
        beatIdle_ = false;
        createBeat();
    }
}

void MailPacing::startBeat() {
    if (beatTimer_ != 0)
        return;
    beatRateIndex = prefs_.value("rateIndex") ? storedRateIndex(prefs_) : 0;
    beatIdle_ = false;
    createBeat();
}

void MailPacing::beatChanged() {
    if (prefs_.value("rateIndex") && storedRateIndex(prefs_) != beatRateIndex) {
        if (beatTimer_ != 0)
            scheduler_.cancel(beatTimer_);
        beatTimer_ = 0;
        beatRateIndex = storedRateIndex(prefs_);
        // While idle only the index changes; consumeBeat later creates the timer with the new
        // period.
        if (!beatIdle_)
            createBeat();
        log_.line("Restarted beat");
    }
    log_.line(intervalLine(beatPeriod()));
}

} // namespace mail
