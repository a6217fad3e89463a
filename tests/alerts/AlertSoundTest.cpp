/*
 * Checks how the alert sound is picked from the settings and what is done when the pick cannot be
 * played. A table runs playAlertSound with a scripted random source and compares both the log line
 * and the sound that was played, because the two differ when the default steps in. The other tests
 * cover a missing default and the real random source.
 */
#include "alerts/AlertSound.h"

#include "MemoryPreferencesStore.h"
#include "RecordingLog.h"
#include "RecordingSound.h"

#include <gtest/gtest.h>
#include <set>

namespace {

using testing_support::MemoryPreferencesStore;
using testing_support::RecordingLog;
using testing_support::RecordingSound;

// One row holds the settings, the pool and the scripted draw, followed by the results; an empty
// optional leaves its key out of the preferences.
struct SoundCase {
    const char* what;
    std::optional<plist::Value> selected; // "selectedSoundFilename"
    std::optional<plist::Value> random;   // "pickSoundRandomly"
    std::vector<std::string> pool;        // alertSoundPaths
    std::size_t drawn;                    // what the random source answers
    const char* expectedLog;
    const char* expectedPlayed; // nullptr: silence
};

TEST(AlertSound, ChoosesSelectedRandomOrDefault) {
    const std::vector<std::string> pool = {"/r/sounds/bell.wav", "/r/sounds/chime.wav",
                                           "/r/sounds/round_pop_click.wav"};
    // The logged number is the drawn index, or 0 when nothing is drawn, and the logged name is the
    // one chosen before any fallback. With random on and a draw of 1, "/r/sounds/chime.wav" is
    // logged as "1 - Sound = chime.wav"; a missing "gone.wav" is logged under its own name
    // although the default is played.
    const SoundCase cases[] = {
        {"no setting at all", {}, {}, pool, 0, "0 - Sound = round_pop_click.wav", "round_pop_click.wav"},
        {"selected sound", plist::Value("chime.wav"), {}, pool, 0, "0 - Sound = chime.wav", "chime.wav"},
        {"selected sound gone",
         plist::Value("gone.wav"),
         {},
         pool,
         0,
         "0 - Sound = gone.wav",
         "round_pop_click.wav"},
        {"random off", plist::Value("bell.wav"), plist::Value(false), pool, 1, "0 - Sound = bell.wav",
         "bell.wav"},
        {"random on", plist::Value("bell.wav"), plist::Value(true), pool, 1, "1 - Sound = chime.wav",
         "chime.wav"},
        {"random on, empty pool",
         plist::Value("bell.wav"),
         plist::Value(true),
         {},
         0,
         "0 - Sound = ",
         "round_pop_click.wav"},
        {"a path is no resource name",
         plist::Value("../bell.wav"),
         {},
         pool,
         0,
         "0 - Sound = ../bell.wav",
         "round_pop_click.wav"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryPreferencesStore prefs;
        if (c.selected)
            prefs.set("selectedSoundFilename", *c.selected);
        if (c.random)
            prefs.set("pickSoundRandomly", *c.random);
        RecordingSound sound;
        // The three pool sounds exist as resources, so "gone.wav" and "../bell.wav" fail to
        // resolve and lead to the default.
        for (const char* name : {"bell.wav", "chime.wav", "round_pop_click.wav"})
            sound.addResource(name);
        RecordingLog log;
        alerts::playAlertSound(
            prefs, c.pool, [&](std::size_t) { return c.drawn; }, sound, log);
        EXPECT_EQ(log.lines, std::vector<std::string>{c.expectedLog});
        EXPECT_EQ(sound.playedNames(), std::vector<std::string>{c.expectedPlayed});
        EXPECT_GE(prefs.flushes, 1); // a sound chosen a moment ago is seen
    }
}

TEST(AlertSound, SilentWhenEvenTheDefaultIsMissing) {
    MemoryPreferencesStore prefs;
    prefs.set("selectedSoundFilename", plist::Value("gone.wav"));
    // No resource is added, so neither the selected sound nor the default can be found.
    RecordingSound sound;
    RecordingLog log;
    alerts::playAlertSound(prefs, {}, alerts::uniformRandomIndex(), sound, log);
    EXPECT_TRUE(sound.played.empty());
}

TEST(AlertSound, EveryPoolEntryCanBeDrawn) {
    MemoryPreferencesStore prefs;
    prefs.set("pickSoundRandomly", plist::Value(true));
    const std::vector<std::string> pool = {"/a/1.wav", "/a/2.wav", "/a/3.wav", "/a/4.wav", "/a/5.wav"};
    const auto draw = alerts::uniformRandomIndex();
    std::set<std::string> seen;
    // Stops as soon as the five names have been seen. With uniform draws the chance of missing one
    // given name 500 times is 0.8 to the power of 500, about 3.5e-49, so the random source does
    // not make the test flaky.
    for (int i = 0; i < 500 && seen.size() < pool.size(); ++i)
        seen.insert(alerts::chooseAlertSound(prefs, pool, draw).name);
    EXPECT_EQ(seen, (std::set<std::string>{"1.wav", "2.wav", "3.wav", "4.wav", "5.wav"}));
}

} // namespace
