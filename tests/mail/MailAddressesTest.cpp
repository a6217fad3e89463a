/*
 * Pins down the text rules for mail addresses and server names: how a phone number and a carrier
 * entry form an address, which hosts count as this machine or the local network, what is refused,
 * and how a typed mailbox is split and written back as a header. The functions are called directly
 * on tables of inputs, without notifier or network. Failing checks name the input, so a new case
 * usually needs only a new row.
 */
#include "mail/MailAddresses.h"

#include <gtest/gtest.h>

namespace {

using namespace mail;

// The domain ends at a space or an opening bracket, and a leading @ is optional:
// "@tmomail.net(T-Mobile)" gives tmomail.net. An entry that starts with "Unsure" takes the default
// gateway passed as the third argument. With no phone number, or no domain after the @, the result
// is empty, which means that there is no address.
TEST(GatewayAddress, FollowsTheCarrierSuffixRule) {
    struct Case {
        const char* phone;
        const char* suffix;
        const char* address;
    } cases[] = {
        {"5551234", "@vtext.com", "5551234@vtext.com"},
        {"5551234", "vtext.com", "5551234@vtext.com"},
        {"5551234", "vtext.com (Verizon)", "5551234@vtext.com"},
        {"5551234", "@tmomail.net(T-Mobile)", "5551234@tmomail.net"},
        {"5551234", "Unsure", "5551234@gateway.example"},
        {"5551234", "Unsure (pick this if you don't know)", "5551234@gateway.example"},
        {"5551234", "", ""},
        {"5551234", "@", ""},
        {"", "vtext.com", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gatewayAddress(c.phone, c.suffix, "gateway.example"), c.address) << c.suffix;
}

TEST(MailHosts, LoopbackAndLocalNetworkAreKnownByNameAndAddress) {
    for (const char* host : {"localhost", "127.0.0.1", "127.3.2.1", "::1", "[::1]", "LocalHost"})
        EXPECT_TRUE(isLoopbackHost(host)) << host;
    for (const char* host : {"mail.example.org", "10.0.0.1", "128.0.0.1", "::2"})
        EXPECT_FALSE(isLoopbackHost(host)) << host;
    // A name without a dot and one ending in .local count as local, as do the private ranges and
    // loopback itself.
    for (const char* host : {"mailhost", "nas.local", "10.1.2.3", "172.20.0.5", "192.168.1.10", "fd00::25",
                             "fe80::1", "127.0.0.1"})
        EXPECT_TRUE(isLocalNetworkHost(host)) << host;
    for (const char* host : {"smtp.gmail.com", "172.32.0.1", "8.8.8.8", "2001:db8::1", ""})
        EXPECT_FALSE(isLocalNetworkHost(host)) << host;
}

TEST(MailHosts, OnlyNamesAndAddressesMayBeServers) {
    for (const char* host : {"smtp.example.org", "127.0.0.1", "::1", "[2001:db8::1]", "mail-1.example"})
        EXPECT_TRUE(isUsableHost(host)) << host;
    // A slash, an @ or a question mark would change the meaning of a URL built from the name, and
    // a line end could begin a command of its own.
    for (const char* host : {"", "evil.example/path", "user@host", "host name", "host\r\nQUIT", "a?b"})
        EXPECT_FALSE(isUsableHost(host)) << host;
}

// There must be text on both sides of the @, but the domain needs no dot, so "a.b+c@d" passes.
// Line ends, a closing angle bracket, spaces and commas are refused, as they could end the address
// early or add another.
TEST(MailAddressesCheck, RefusesWhatCouldEndAHeaderOrACommand) {
    for (const char* a : {"ada@example.org", "5551234@vtext.com", "a.b+c@d"})
        EXPECT_TRUE(isUsableAddress(a)) << a;
    for (const char* a : {"", "ada", "@example.org", "ada@", "ada@example.org\r\nBcc: x@y",
                          "ada@example.org>", "a b@c", "a,b@c"})
        EXPECT_FALSE(isUsableAddress(a)) << a;
}

} // namespace

namespace {

// Follows a typed mailbox through both directions: parsed into name and address, then written as a
// header. White space around the parts is dropped, quotes return only where the name needs them,
// and a name outside ASCII becomes an encoded word, as "S8OkdGhl" is the Base64 of the name's six
// bytes.
TEST(Mailboxes, AcceptADisplayNameAndWhiteSpaceAround) {
    struct Case {
        const char* typed;
        const char* name;
        const char* address;
        const char* header; // nullptr: refused
    } cases[] = {
        {"ada@example.org", "", "ada@example.org", "ada@example.org"},
        {"  ada@example.org \t", "", "ada@example.org", "ada@example.org"},
        {"Ada Lovelace <ada@example.org>", "Ada Lovelace", "ada@example.org",
         "Ada Lovelace <ada@example.org>"},
        {" Ada Lovelace< ada@example.org > ", "Ada Lovelace", "ada@example.org",
         "Ada Lovelace <ada@example.org>"},
        {"<ada@example.org>", "", "ada@example.org", "ada@example.org"},
        {"\"Lovelace, Ada\" <ada@example.org>", "Lovelace, Ada", "ada@example.org",
         "\"Lovelace, Ada\" <ada@example.org>"},
        {"\"A \\\"B\\\" C\" <ada@example.org>", "A \"B\" C", "ada@example.org",
         "\"A \\\"B\\\" C\" <ada@example.org>"},
        {"K\xC3\xA4the <k@example.org>", "K\xC3\xA4the", "k@example.org",
         "=?UTF-8?B?S8OkdGhl?= <k@example.org>"},
        {"Eve\r\nBcc: x@y <e@example.org>", nullptr, nullptr, nullptr},
        {"Ada <ada@example.org", nullptr, nullptr, nullptr},
        {"Ada <not an address>", nullptr, nullptr, nullptr},
        {"Ada <a@b>, Eve <e@f>", nullptr, nullptr, nullptr},
        {"", nullptr, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const auto mailbox = mail::parseMailbox(c.typed);
        // Checked first, because the name and address of a refused row are null as well and must
        // not be compared.
        if (!c.header) {
            EXPECT_FALSE(mailbox) << mailbox->address;
            continue;
        }
        ASSERT_TRUE(mailbox);
        EXPECT_EQ(mailbox->displayName, c.name);
        EXPECT_EQ(mailbox->address, c.address);
        EXPECT_EQ(mail::mailboxHeader(*mailbox), c.header);
    }
}

} // namespace
