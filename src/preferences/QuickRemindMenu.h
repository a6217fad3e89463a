#pragma once

#include <string>

namespace preferences {

// The interval text the quick-remind editor adds for its three fields, each taken as typed: every
// part that is neither empty nor "0" followed by its unit, singular exactly for "1", with a trailing
// space ("1 Hour 30 Minutes "). Empty when all three are empty or "0".
std::string quickRemindItem(const std::string& days, const std::string& hours, const std::string& minutes);

} // namespace preferences
