#pragma once

#include <cstdint>
#include <string_view>

namespace editor {

// Seconds in a quick-remind interval text such as "1 Minute", "2 Days" or "1 Hour 30 Minutes": number and
// unit word in pairs; the singular goes only with 1, the words compare exactly, anything else adds
// nothing. A text of one word is 0.
std::int64_t stringToSeconds(std::string_view text);

} // namespace editor
