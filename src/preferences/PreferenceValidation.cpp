#include "preferences/PreferenceValidation.h"

namespace preferences {

namespace {

constexpr std::string_view kSpace = " \t\r\n\f\v";

} // namespace

std::string trimmedText(std::string_view text) {
    const auto first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(kSpace);
    return std::string(text.substr(first, last - first + 1));
}

std::optional<int> portNumber(std::string_view text) {
    if (text.empty() || text.size() > 5)
        return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > 65535)
        return std::nullopt;
    return value;
}

bool validCarrierSuffix(std::string_view text) {
    if (text.empty())
        return true;
    if (text.front() == '@')
        text.remove_prefix(1);
    // The carrier's name in brackets is a label of the list, not part of the address.
    if (const auto bracket = text.find('('); bracket != std::string_view::npos)
        text = text.substr(0, bracket);
    const std::string domain = trimmedText(text);
    if (domain.empty())
        return false;
    return domain.find_first_of(std::string(kSpace) + "@") == std::string::npos;
}

} // namespace preferences
