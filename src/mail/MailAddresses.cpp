#include "mail/MailAddresses.h"

#include "mail/MimeMessage.h"

#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <cstdint>

namespace mail {

namespace {

std::string lowercase(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return out;
}

bool isWhite(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isWhite(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isWhite(s.back()))
        s.remove_suffix(1);
    return s;
}

// RFC 5322 atext and the space between words: a phrase that needs no quotes.
bool isPlainPhrase(std::string_view name) {
    return std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
               std::string_view("!#$%&'*+-/=?^_`{|}~").find(static_cast<char>(c)) != std::string_view::npos;
    });
}

bool endsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

std::string unbracketed(std::string_view host) {
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    return lowercase(host);
}

} // namespace

std::string gatewayAddress(std::string_view phoneNumber, std::string_view carrierSuffix,
                           std::string_view defaultGatewayDomain) {
    if (carrierSuffix.starts_with('@'))
        carrierSuffix.remove_prefix(1);
    if (auto paren = carrierSuffix.find('('); paren != std::string_view::npos)
        carrierSuffix = carrierSuffix.substr(0, paren);
    carrierSuffix = trimmed(carrierSuffix);
    if (phoneNumber.empty() || carrierSuffix.empty())
        return {};
    const std::string_view domain = carrierSuffix == "Unsure" ? defaultGatewayDomain : carrierSuffix;
    return std::string(phoneNumber) + "@" + std::string(domain);
}

bool isUsableAddress(std::string_view address) {
    const auto at = address.rfind('@');
    if (at == std::string_view::npos || at == 0 || at + 1 == address.size() || address.size() > 320)
        return false;
    return std::none_of(address.begin(), address.end(), [](unsigned char c) {
        return c <= 0x20 || c == 0x7F || c == '<' || c == '>' || c == '"' || c == '\\' || c == ',' ||
               c == ';';
    });
}

std::string trimmedText(std::string_view text) {
    return std::string(trimmed(text));
}

std::optional<Mailbox> parseMailbox(std::string_view text) {
    text = trimmed(text);
    Mailbox mailbox;
    if (!text.empty() && text.back() == '>') {
        const auto open = text.rfind('<');
        if (open == std::string_view::npos)
            return std::nullopt;
        mailbox.address = trimmed(text.substr(open + 1, text.size() - open - 2));
        std::string_view name = trimmed(text.substr(0, open));
        if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
            name = name.substr(1, name.size() - 2);
            for (std::size_t i = 0; i < name.size(); ++i) {
                if (name[i] == '\\' && i + 1 < name.size())
                    ++i;
                mailbox.displayName += name[i];
            }
        } else {
            mailbox.displayName = name;
        }
        // Nothing that could end the header line, and one mailbox only.
        if (std::any_of(mailbox.displayName.begin(), mailbox.displayName.end(),
                        [](unsigned char c) { return c < 0x20 || c == 0x7F || c == '<' || c == '>'; }))
            return std::nullopt;
    } else {
        mailbox.address = text;
    }
    if (!isUsableAddress(mailbox.address))
        return std::nullopt;
    return mailbox;
}

std::string mailboxHeader(const Mailbox& mailbox) {
    if (mailbox.displayName.empty())
        return mailbox.address;
    const std::string& name = mailbox.displayName;
    const bool ascii =
        std::all_of(name.begin(), name.end(), [](unsigned char c) { return c >= 0x20 && c < 0x7F; });
    std::string phrase;
    if (ascii && isPlainPhrase(name)) {
        phrase = name;
    } else if (ascii) {
        phrase = "\"";
        for (char c : name) {
            if (c == '"' || c == '\\')
                phrase += '\\';
            phrase += c;
        }
        phrase += '"';
    } else {
        phrase = encodeHeaderText(name);
    }
    return phrase + " <" + mailbox.address + ">";
}

bool isUsableHost(std::string_view host) {
    if (host.empty() || host.size() > 253)
        return false;
    const std::string bare = unbracketed(host);
    std::array<unsigned char, 16> address{};
    if (inet_pton(AF_INET6, bare.c_str(), address.data()) == 1)
        return true;
    return std::all_of(host.begin(), host.end(), [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
               c == '-' || c == '_';
    });
}

bool isLoopbackHost(std::string_view host) {
    const std::string bare = unbracketed(host);
    if (bare == "localhost" || endsWith(bare, ".localhost"))
        return true;
    std::array<unsigned char, 16> address{};
    if (inet_pton(AF_INET, bare.c_str(), address.data()) == 1)
        return address[0] == 127;
    if (inet_pton(AF_INET6, bare.c_str(), address.data()) == 1) {
        static constexpr std::array<unsigned char, 16> loopback{0, 0, 0, 0, 0, 0, 0, 0,
                                                                0, 0, 0, 0, 0, 0, 0, 1};
        return address == loopback;
    }
    return false;
}

bool isLocalNetworkHost(std::string_view host) {
    if (isLoopbackHost(host))
        return true;
    const std::string bare = unbracketed(host);
    std::array<unsigned char, 16> a{};
    if (inet_pton(AF_INET, bare.c_str(), a.data()) == 1)
        return a[0] == 10 || (a[0] == 172 && (a[1] & 0xF0) == 16) || (a[0] == 192 && a[1] == 168) ||
               (a[0] == 169 && a[1] == 254);
    if (inet_pton(AF_INET6, bare.c_str(), a.data()) == 1)
        return (a[0] & 0xFE) == 0xFC || (a[0] == 0xFE && (a[1] & 0xC0) == 0x80);
    return !bare.empty() &&
           (bare.find('.') == std::string::npos || endsWith(bare, ".local") || endsWith(bare, ".lan") ||
            endsWith(bare, ".home.arpa") || endsWith(bare, ".internal"));
}

} // namespace mail
