#include "i18n/Translate.h"

#include <clocale>
#include <libintl.h>

namespace i18n {

namespace {

constexpr const char* kDomain = "dorvane";
// gettext joins a context and its text with EOT in the catalog.
constexpr char kContextSeparator = '\004';

std::string withCount(std::string text, std::int64_t n) {
    const std::string number = std::to_string(n);
    for (std::size_t at = text.find("%n"); at != std::string::npos; at = text.find("%n", at + number.size()))
        text.replace(at, 2, number);
    return text;
}

std::string contextual(const char* context, const char* text) {
    std::string key = std::string(context) + kContextSeparator + text;
    const char* found = dgettext(kDomain, key.c_str());
    return found == key.c_str() || key == found ? std::string(text) : std::string(found);
}

} // namespace

std::string tr(const char* text) {
    return dgettext(kDomain, text);
}

std::string trc(const char* context, const char* text) {
    return contextual(context, text);
}

std::string trn(const char* singular, const char* plural, std::int64_t n) {
    const auto count = static_cast<unsigned long>(n < 0 ? -n : n);
    return withCount(dngettext(kDomain, singular, plural, count), n);
}

std::string trnc(const char* context, const char* singular, const char* plural, std::int64_t n) {
    const std::string key = std::string(context) + kContextSeparator + singular;
    const auto count = static_cast<unsigned long>(n < 0 ? -n : n);
    const char* found = dngettext(kDomain, key.c_str(), plural, count);
    if (found == key.c_str() || key == found)
        return withCount(singular, n);
    return withCount(found, n);
}

std::string translated(const char* text) {
    return dgettext(kDomain, text);
}

std::string fill(std::string_view text, std::initializer_list<std::string_view> values) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
            const auto index = static_cast<std::size_t>(text[i + 1] - '1');
            if (index < values.size()) {
                out += *(values.begin() + index);
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

void bindCatalog(const std::string& localeDir) {
    std::setlocale(LC_MESSAGES, ""); // NOLINT(concurrency-mt-unsafe): once at start, before any thread
    bindtextdomain(kDomain, localeDir.c_str());
    bind_textdomain_codeset(kDomain, "UTF-8");
}

} // namespace i18n
