/*
 * Turns a script template and four values into script text. Each value first has later
 * placeholders expanded in its raw text, then is quoted as one shell word. The words go in during
 * a single pass over the template, so inserted text is not scanned again.
 */
#include "mail/MailScript.h"

#include "mail/MailScriptTemplate.h"

namespace mail {

namespace {

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// at must not exceed text.size(): the subtraction is unsigned and would wrap, letting the loop
// read past the end.
bool matchesAt(std::string_view text, std::size_t at, std::string_view word) {
    if (text.size() - at < word.size())
        return false;
    for (std::size_t k = 0; k < word.size(); ++k)
        if (lower(text[at + k]) != lower(word[k]))
            return false;
    return true;
}

std::string replacedIgnoringCase(std::string_view text, std::string_view word, std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        if (matchesAt(text, i, word)) {
            out += value;
            i += word.size();
        } else {
            out += text[i++];
        }
    }
    return out;
}

} // namespace

std::string_view sendMailTemplate() {
    return kSendMailTemplate;
}

std::string shellLiteral(std::string_view text) {
    std::string out = "'";
    for (char c : text) {
        // Nothing can be escaped inside single quotes, so a quote closes the word, adds an escaped
        // quote and reopens it: it's becomes 'it'\''s'.
        if (c == '\'')
            out += "'\\''";
        else if (c != '\0')
            out += c;
    }
    return out + "'";
}

std::string fillScriptTemplate(std::string_view scriptTemplate, const std::array<std::string, 4>& values) {
    std::array<std::string, 4> finalValues;
    for (std::size_t i = 0; i < values.size(); ++i) {
        std::string value = values[i];
        // Only later placeholders are expanded: "_theSubject" in the recipient's name becomes the
        // subject, while "_recipientName" in a subject stays as typed.
        for (std::size_t j = i + 1; j < values.size(); ++j)
            value = replacedIgnoringCase(value, kMailScriptPlaceholders[j], values[j]);
        finalValues[i] = shellLiteral(value);
    }
    std::string out;
    out.reserve(scriptTemplate.size());
    for (std::size_t i = 0; i < scriptTemplate.size();) {
        bool replaced = false;
        for (std::size_t p = 0; p < kMailScriptPlaceholders.size() && !replaced; ++p) {
            if (matchesAt(scriptTemplate, i, kMailScriptPlaceholders[p])) {
                out += finalValues[p];
                i += kMailScriptPlaceholders[p].size();
                replaced = true;
            }
        }
        if (!replaced)
            out += scriptTemplate[i++];
    }
    return out;
}

} // namespace mail
