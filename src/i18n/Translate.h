#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

// Texts in the user's language, from gettext's catalog "dorvane". The English text is the key: where no
// translation exists (or none is bound, as in the tests), the text comes back as it was given.
//
// The extraction script knows these names as keywords, so each must be called with string literals:
//   tr("text")                          trc("context", "text")
//   trn("%n minute", "%n minutes", n)   trnc("context", "%n minute", "%n minutes", n)
//   noop("text")  marks a literal kept in a table and translated later with translated(table[i])
// Placeholders are Qt's: %1 … %9 filled by fill(), and %n in plural texts (msgfmt -c checks both).
// Never build a sentence from translated pieces: give the translator the whole sentence with its
// placeholders, so the words can move.

namespace i18n {

std::string tr(const char* text);
std::string trc(const char* context, const char* text);
// The plural form for n in the user's language, with every %n replaced by n.
std::string trn(const char* singular, const char* plural, std::int64_t n);
std::string trnc(const char* context, const char* singular, const char* plural, std::int64_t n);

// Marks a literal for the catalog without translating it (for tables of texts).
constexpr const char* noop(const char* text) {
    return text;
}
// A text marked with noop(), translated now.
std::string translated(const char* text);

// text with %1 … %9 replaced by values[0] … values[8], in one pass: a value that itself contains "%2"
// stays as it is. A placeholder with no value is left in place; "%%" is a percent sign only where a
// text says so by using it.
std::string fill(std::string_view text, std::initializer_list<std::string_view> values);

// Binds the catalog to localeDir (where <lang>/LC_MESSAGES/dorvane.mo live), as UTF-8, and takes the
// user's locale for messages. Called once at start, before any text is shown; without it every text
// stays English.
void bindCatalog(const std::string& localeDir);

} // namespace i18n
