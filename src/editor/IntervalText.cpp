#include "editor/IntervalText.h"

#include "i18n/Translate.h"

#include <climits>
#include <optional>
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

enum class Unit { day, hour, minute };

// The unit of a pair the parser reads as it stands: the singular with 1, the plural with any other
// number written plainly (no sign, no leading zero), so that the number shown is the number stored.
std::optional<Unit> wellFormedUnit(std::string_view number, std::string_view unit, std::int64_t& n) {
    if (number.empty() || number.size() > 9 || (number.size() > 1 && number[0] == '0'))
        return std::nullopt;
    for (const char c : number)
        if (c < '0' || c > '9')
            return std::nullopt;
    n = leadingInteger(number);
    const bool one = n == 1;
    if (unit == (one ? "Day" : "Days"))
        return Unit::day;
    if (unit == (one ? "Hour" : "Hours"))
        return Unit::hour;
    if (unit == (one ? "Minute" : "Minutes"))
        return Unit::minute;
    return std::nullopt;
}

std::string shownPair(Unit unit, std::int64_t n) {
    switch (unit) {
    case Unit::day:
        // TRANSLATORS: a part of a quick-remind interval, in the editor's quick-time menu and the
        // preferences' list.
        return i18n::trnc("quick remind", "%n Day", "%n Days", n);
    case Unit::hour:
        return i18n::trnc("quick remind", "%n Hour", "%n Hours", n);
    case Unit::minute:
        break;
    }
    return i18n::trnc("quick remind", "%n Minute", "%n Minutes", n);
}

} // namespace

std::string shownInterval(std::string_view text) {
    auto tokens = splitAtSpaces(text);
    // The preferences' editor stores its intervals with a space at the end.
    const bool trailingSpace = tokens.size() % 2 == 1 && tokens.back().empty();
    if (trailingSpace)
        tokens.pop_back();
    if (tokens.empty() || tokens.size() % 2 != 0)
        return std::string(text);
    std::string shown;
    for (std::size_t i = 0; i < tokens.size(); i += 2) {
        std::int64_t n = 0;
        const auto unit = wellFormedUnit(tokens[i], tokens[i + 1], n);
        if (!unit)
            return std::string(text);
        const std::string pair = shownPair(*unit, n);
        // TRANSLATORS: joins the parts of a quick-remind interval: %1 is the part so far ("1 Day"), %2
        // the next ("2 Hours"). Languages written without spaces may drop the space.
        shown = shown.empty() ? pair : i18n::fill(i18n::trc("quick remind", "%1 %2"), {shown, pair});
    }
    if (trailingSpace)
        shown += ' ';
    return shown;
}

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
