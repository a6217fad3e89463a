#include "dates/UserFormats.h"

#include "dates/IcuSupport.h"

#include <array>
#include <cstdlib>
#include <memory>
#include <unicode/dtptngen.h>
#include <unordered_map>

namespace dates {

namespace {

constexpr std::size_t kStyles = 4;

// The fields of each style; 'j' is the hour in the locale's preferred cycle.
constexpr std::array<const char*, kStyles> kSkeletons = {"EEEdMyyyyjmm", "EEEdMyyyy", "jmm", "EEEEdMMMMyjmm"};
// What the US have always been shown; the alert's is the one its calendar format gives.
constexpr std::array<const char*, kStyles> kUsPatterns = {"EEE M/d/yyyy hh:mm a", "EEE M/d/yyyy", "hh:mm a",
                                                          "EEEE', 'MMMM' 'dd', 'y' 'hh':'mm' 'a"};

std::string& overrideLocaleId() {
    static std::string id;
    return id;
}

// A field editor tells two fields apart only by what stands between them: Chinese "d" and "EEE" side by
// side would be read as one day field. A space goes between two fields that touch.
std::string separatedFields(const std::string& pattern) {
    std::string out;
    bool quoted = false;
    char previous = '\0'; // the letter of the field just written, outside quotes
    for (char c : pattern) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (c == '\'')
            quoted = !quoted;
        if (!quoted && letter && previous != '\0' && previous != c)
            out += ' ';
        out += c;
        previous = !quoted && letter ? c : '\0';
    }
    return out;
}

} // namespace

bool usesUsFormats(const std::string& localeId) {
    const icu::Locale locale = detail::makeLocale(localeId.empty() ? userLocaleId() : localeId);
    const std::string_view language = locale.getLanguage();
    if (language == "c" || language == "posix" || language.empty())
        return true; // ICU reads "C" as a language of its own; the root locale stands for no setting
    const std::string_view country = locale.getCountry();
    return language == "en" && (country.empty() || country == "US") && *locale.getScript() == '\0';
}

std::string patternForSkeleton(std::string_view skeleton, const std::string& localeId) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(detail::makeLocale(localeId), status));
    detail::check(status, "cannot create a date pattern generator");
    const icu::UnicodeString pattern =
        generator->getBestPattern(icu::UnicodeString::fromUTF8(icu::StringPiece(
                                      skeleton.data(), static_cast<int32_t>(skeleton.size()))),
                                  status);
    detail::check(status, "no date pattern for the skeleton");
    return detail::toUtf8(pattern);
}

const std::string& userDatePattern(DateStyle style, const Locality& locality) {
    thread_local std::unordered_map<std::string, std::array<std::string, kStyles>> cache;
    const std::string id = locality.localeId.empty() ? userLocaleId() : locality.localeId;
    auto found = cache.find(id);
    if (found == cache.end()) {
        std::array<std::string, kStyles> patterns;
        const bool us = usesUsFormats(id);
        for (std::size_t i = 0; i < kStyles; ++i)
            patterns[i] =
                us ? std::string(kUsPatterns[i]) : separatedFields(patternForSkeleton(kSkeletons[i], id));
        if (cache.size() >= 64) // a bound for a caller cycling through locales
            cache.clear();
        found = cache.emplace(id, std::move(patterns)).first;
    }
    return found->second[static_cast<std::size_t>(style)];
}

std::string localeIdForPosixName(std::string_view name) {
    name = name.substr(0, name.find('@'));
    name = name.substr(0, name.find('.'));
    if (name.empty())
        return {};
    if (name == "C" || name == "POSIX")
        return "en_US_POSIX";
    return icu::Locale(std::string(name).c_str()).getName();
}

std::string timeLocaleFromEnvironment() {
    for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0')
            return localeIdForPosixName(value);
    }
    return {};
}

void setUserLocaleId(const std::string& localeId) {
    overrideLocaleId() = localeId;
}

namespace detail {

const std::string& userLocaleOverride() {
    return overrideLocaleId();
}

} // namespace detail

} // namespace dates
