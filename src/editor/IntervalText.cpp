/*
 * Adds up interval texts by cutting them at single spaces and reading the pieces as number and
 * unit pairs. "1 Hour 30 Minutes" gives 3600 + 1800 = 5400. Nothing here fails: a pair that cannot
 * be read counts as 0.
 */
#include "editor/IntervalText.h"

#include <climits>
#include <string>
#include <vector>

namespace editor {

namespace {

// Neighbouring spaces yield an empty token, which takes a place in the pairing: "1  Day" with two
// spaces becomes "1", "", "Day" and adds nothing.
std::vector<std::string_view> splitAtSpaces(std::string_view text) {
    std::vector<std::string_view> tokens;
    std::size_t start = 0;
    for (;;) {
        const std::size_t space = text.find(' ', start);
        if (space == std::string_view::npos) {
            tokens.push_back(text.substr(start));
            return tokens;
        }
        tokens.push_back(text.substr(start, space - start));
        start = space + 1;
    }
}

// The leading integer of a token, read the way the interval texts were always read: leading blanks,
// an optional sign, digits; anything else is 0, and values beyond 32 bits saturate.
std::int64_t leadingInteger(std::string_view token) {
    std::size_t i = 0;
    while (i < token.size() && (token[i] == ' ' || token[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < token.size() && (token[i] == '-' || token[i] == '+'))
        negative = token[i++] == '-';
    std::int64_t value = 0;
    for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i) {
        value = value * 10 + (token[i] - '0');
        // Checked after every digit, so the 64-bit value cannot overflow however long the number
        // is.
        if (value > INT_MAX)
            return negative ? INT_MIN : INT_MAX;
    }
    return negative ? -value : value;
}

// The number picks which words are accepted: "1 Days" and "2 Day" both give 0.
std::int64_t pairSeconds(std::int64_t n, std::string_view unit) {
    if (n == 1) {
        if (unit == "Day")
            return 86400;
        if (unit == "Hour")
            return 3600;
        if (unit == "Minute")
            return 60;
        return 0;
    }
    if (unit == "Days")
        return n * 86400;
    if (unit == "Hours")
        return n * 3600;
    if (unit == "Minutes")
        return n * 60;
    return 0;
}

} // namespace

std::int64_t stringToSeconds(std::string_view text) {
    const auto tokens = splitAtSpaces(text);
    if (tokens.size() == 1)
        return 0;
    std::int64_t seconds = 0;
    // A last token without a partner is ignored, so "1 Hour 30" is 3600.
    for (std::size_t i = 0; i + 1 < tokens.size(); i += 2)
        seconds += pairSeconds(leadingInteger(tokens[i]), tokens[i + 1]);
    return seconds;
}

} // namespace editor
