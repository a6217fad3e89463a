#pragma once

#include <cstddef>
#include <string>

namespace store {

// A path as a question shows it: the home folder as "~", and when longer than limit characters (code
// points, not bytes), its middle left out ("…"), so both its start and the file's name stay in sight.
std::string shownPath(const std::string& path, const std::string& home, std::size_t limit = 60);

// A file's name alone, its middle left out likewise when it is long.
std::string shownFileName(const std::string& path, std::size_t limit = 60);

} // namespace store
