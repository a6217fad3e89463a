#include "preferences/PreferenceValidation.h"

#include <algorithm>
#include <cctype>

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

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

namespace {

// What stands between "://" and the path: user, host and port.
std::string authorityOf(const std::string& address, std::string::size_type colon) {
    std::string authority = address.substr(colon + 3);
    return authority.substr(0, authority.find_first_of("/?#"));
}

} // namespace

std::optional<std::string> addressHost(const std::string& address,
                                       std::initializer_list<const char*> schemes) {
    const std::string::size_type colon = address.find("://");
    if (colon == std::string::npos)
        return std::nullopt;
    const std::string scheme = lowered(address.substr(0, colon));
    if (std::none_of(schemes.begin(), schemes.end(), [&](const char* s) { return scheme == s; }))
        return std::nullopt;
    if (std::any_of(address.begin(), address.end(), [](unsigned char c) { return c <= ' ' || c == 0x7f; }))
        return std::nullopt; // no spaces or control characters: they would change what is asked for
    std::string authority = authorityOf(address, colon);
    if (const auto at = authority.rfind('@'); at != std::string::npos)
        authority.erase(0, at + 1);
    std::string host;
    std::string rest;
    if (!authority.empty() && authority.front() == '[') {
        const auto close = authority.find(']');
        if (close == std::string::npos)
            return std::nullopt;
        host = authority.substr(1, close - 1);
        rest = authority.substr(close + 1);
    } else {
        const auto portColon = authority.find(':');
        host = authority.substr(0, portColon);
        rest = portColon == std::string::npos ? std::string() : authority.substr(portColon);
    }
    if (host.empty())
        return std::nullopt;
    if (!rest.empty() && (rest.front() != ':' || !portNumber(std::string_view(rest).substr(1))))
        return std::nullopt; // a port that is no port
    return lowered(host);
}

bool addressNamesUser(const std::string& address) {
    const std::string::size_type colon = address.find("://");
    return colon != std::string::npos && authorityOf(address, colon).find('@') != std::string::npos;
}

bool isLoopbackHost(const std::string& host) {
    return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

} // namespace preferences
