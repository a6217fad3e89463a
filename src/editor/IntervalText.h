#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace editor {

// Seconds in a quick-remind interval text such as "1 Minute", "2 Days" or "1 Hour 30 Minutes": number and
// unit word in pairs; the singular goes only with 1, the words compare exactly, anything else adds
// nothing. A text of one word is 0.
std::int64_t stringToSeconds(std::string_view text);

// A stored quick-remind interval text as the user reads it: each number and unit pair in the user's
// language with the number's plural form, the stored text unchanged in English. A text that is not
// all well-formed pairs ("90 Seconds", "2 Day", a title of the user's own) is shown as stored.
std::string shownInterval(std::string_view text);

} // namespace editor
