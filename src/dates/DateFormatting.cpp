/*
 * Formats instants through ICU, either from a ready ICU pattern or from a percent-style calendar
 * format. The latter is first translated to an ICU pattern and its locale pinned to the Gregorian
 * calendar, then takes the same path as the former.
 */
#include "dates/DateFormatting.h"

#include "dates/IcuSupport.h"

namespace dates {

namespace {

// A null result marks a specifier that isn't translated; the caller then keeps its characters as
// literal text.
const char* patternForSpecifier(char specifier) {
    switch (specifier) {
    case 'A':
        return "EEEE";
    case 'B':
        return "MMMM";
    case 'd':
        return "dd";
    case 'Y':
        return "y";
    case 'I':
        return "hh";
    case 'M':
        return "mm";
    case 'p':
        return "a";
    default:
        return nullptr;
    }
}

void appendQuoted(std::string& pattern, std::string_view literal) {
    // An empty pair of quotes would print an apostrophe in ICU.
    if (literal.empty()) {
        return;
    }
    pattern += '\'';
    for (char c : literal) {
        pattern += c;
        if (c == '\'') {
            pattern += '\''; // a quote inside quotes is doubled
        }
    }
    pattern += '\'';
}

// The user's locale (or the given one) with the Gregorian calendar, whatever calendar it names.
std::string gregorianLocaleId(const std::string& localeId) {
    icu::Locale locale = detail::makeLocale(localeId.empty() ? userLocaleId() : localeId);
    UErrorCode status = U_ZERO_ERROR;
    locale.setKeywordValue("calendar", "gregorian", status);
    detail::check(status, "malformed locale");
    return locale.getName();
}

} // namespace

std::string patternForCalendarFormat(std::string_view format) {
    std::string pattern;
    std::string literal;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char* field =
            format[i] == '%' && i + 1 < format.size() ? patternForSpecifier(format[i + 1]) : nullptr;
        if (field != nullptr) {
            // Literal text is gathered until a field comes, because two adjacent quoted runs would
            // read as one with an apostrophe between them. "%d o'clock" becomes dd' o''clock'.
            appendQuoted(pattern, literal);
            literal.clear();
            pattern += field;
            ++i;
        } else if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == '%') {
            literal += '%';
            ++i;
        } else {
            // An unknown specifier or a lone final percent sign lands here and is printed as
            // written.
            literal += format[i];
        }
    }
    appendQuoted(pattern, literal);
    return pattern;
}

std::string dateStringWithFormat(PlainDate date, const std::string& pattern, const Locality& locality) {
    return detail::formatter(locality, pattern).text(detail::toIcuMillis(date));
}

std::string descriptionWithCalendarFormat(PlainDate date, std::string_view format, const Locality& locality) {
    // Only the locale is replaced; the time zone passes through unchanged.
    const Locality gregorian{locality.timeZoneId, gregorianLocaleId(locality.localeId)};
    return dateStringWithFormat(date, patternForCalendarFormat(format), gregorian);
}

} // namespace dates
