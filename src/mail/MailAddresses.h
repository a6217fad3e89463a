#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mail {

// The phone's address at its carrier's email-to-SMS gateway: one leading "@" of the suffix dropped, the
// text before its first "(" kept (trimmed), "Unsure" meaning the default gateway domain. Empty when the
// suffix or the phone number is empty.
std::string gatewayAddress(std::string_view phoneNumber, std::string_view carrierSuffix,
                           std::string_view defaultGatewayDomain);

// An address that may stand in a header and in the SMTP envelope: something@something, with no space,
// control character, angle bracket, quote or backslash that could end the field or the command.
bool isUsableAddress(std::string_view address);

// An address as the user may write it: "ada@example.org", or with a display name,
// "Ada Lovelace <ada@example.org>" or "\"Lovelace, Ada\" <ada@example.org>". Surrounding white space is
// ignored. Nothing when the address part is not usable.
struct Mailbox {
    std::string displayName; // UTF-8, unquoted; empty when none
    std::string address;
};
std::optional<Mailbox> parseMailbox(std::string_view text);
// The mailbox for a From: or To: header: the display name quoted or encoded (RFC 2047) as it needs.
std::string mailboxHeader(const Mailbox& mailbox);

// Text without white space (spaces, tabs, line ends) at either end.
std::string trimmedText(std::string_view text);

// A host name or IP literal that can go into a URL as it is.
bool isUsableHost(std::string_view host);

// The loopback: "localhost", 127.0.0.0/8, ::1.
bool isLoopbackHost(std::string_view host);

// The loopback or the local network: a name without a dot, ".local", ".lan", ".home.arpa", and the
// private, link-local and unique-local address ranges.
bool isLocalNetworkHost(std::string_view host);

} // namespace mail
