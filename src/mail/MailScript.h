#pragma once

#include <array>
#include <string>
#include <string_view>

namespace mail {

// The mail script's placeholders, in the order they are put in place.
inline constexpr std::array<std::string_view, 4> kMailScriptPlaceholders = {
    "_recipientName", "_recipientAddress", "_theSubject", "_theContent"};

// The shipped template (resources/SendMail.sh).
std::string_view sendMailTemplate();

// One single-quoted shell word that stands for exactly this text (NUL characters, which no shell word
// can hold, are dropped).
std::string shellLiteral(std::string_view text);

// The template with each placeholder (any letter case) replaced by its value as a shell literal. As with
// replacing them one after another, a later placeholder inside an earlier value is replaced too, but
// only in the value's text, before it is quoted, so the substituted words stay whole.
std::string fillScriptTemplate(std::string_view scriptTemplate, const std::array<std::string, 4>& values);

} // namespace mail
