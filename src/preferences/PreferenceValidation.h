#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

// Checks of what the preferences window's fields hold, so nothing typed breaks a later step.

namespace preferences {

// Without the spaces, tabs and line breaks at either end.
std::string trimmedText(std::string_view text);

// The port of a field: a whole number from 1 to 65535, digits only; nothing otherwise.
std::optional<int> portNumber(std::string_view text);

// A carrier suffix as chosen or typed: one optional leading "@", then a domain without spaces or a
// further "@", optionally followed by a carrier's name in brackets ("txt.att.net (AT&T)"). Empty text
// passes: a missing suffix is told by the SMS checks.
bool validCarrierSuffix(std::string_view text);

// The host of an absolute address of one of the schemes, in lower case; nothing when the address is not
// one, has no host, or holds a space or a control character.
std::optional<std::string> addressHost(const std::string& address,
                                       std::initializer_list<const char*> schemes);

// Whether the address names a user ("https://me:secret@host/"), which would keep a password in the settings.
bool addressNamesUser(const std::string& address);

// localhost, 127.x.x.x or ::1: a server on this computer.
bool isLoopbackHost(const std::string& host);

std::string lowered(std::string text);

} // namespace preferences
