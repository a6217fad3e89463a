#include "editor/IntervalText.h"

#include "editor/EditorKeys.h"

#include <gtest/gtest.h>

namespace {

TEST(StringToSeconds, ReadsNumberAndUnitPairs) {
    struct Case {
        const char* text;
        std::int64_t seconds;
    } cases[] = {
        {"1 Minute", 60},
        {"1 Day", 86400},
        {"2 Days", 172800},
        {"1 Hour 30 Minutes", 5400},
        {"15 Minutes", 900},
        {"3 Hours", 10800},
        // The singular only with 1, the plural only with other numbers, words exactly.
        {"2 Day", 0},
        {"1 Days", 0},
        {"1 minute", 0},
        {"90 Seconds", 0},
        // One token, or a leftover token at the end, adds nothing.
        {"Quick Reminder", 0},
        {"Minute", 0},
        {"2 Hours 5", 7200},
        // Not a number counts as 0; a leading number is read up to its first non-digit.
        {"x Minutes", 0},
        {"2x Minutes", 120},
        // Split at every single space: a doubled space shifts the pairs.
        {"1  Minute", 0},
        {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(editor::stringToSeconds(c.text), c.seconds) << '"' << c.text << '"';
}

TEST(ArrowStep, FixedSecondsPerKey) {
    using editor::Key;
    struct Case {
        Key key;
        bool shift;
        std::optional<double> step;
    } cases[] = {
        {Key::left, false, -60},          {Key::left, true, -3600},   {Key::right, false, 60},
        {Key::right, true, 3600},         {Key::down, false, -86400}, {Key::down, true, -2592000},
        {Key::up, false, 86400},          {Key::up, true, 2592000},   {Key::tab, false, std::nullopt},
        {Key::other, true, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(editor::arrowStep(c.key, c.shift), c.step) << static_cast<int>(c.key) << c.shift;
}

} // namespace
