#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <vector>

namespace services {
class Log;
}

namespace store {
class ReminderQueue;
}

namespace menu {

// What of entry `index` cannot be read as its kind (the fields the menu shows and those the due check
// needs to fire it), in words for the log; empty when all of it can. A file or an old store may bring
// in such an entry: it is shown marked as damaged rather than dropping the rows after it.
std::vector<std::string> entryDamage(const store::ReminderQueue& queue, std::size_t index);
// A cause of entryDamage in the user's language, for the tool tip.
std::string shownDamage(const std::string& cause);

// Writes each damaged entry and cause to the log once, not at every build of the menu. An entry that
// was repaired (or left the queue) is forgotten at the end of the build, so a new damage is heard of.
class DamageLog {
public:
    void beginBuild() { current_.clear(); }
    // entryKey names the entry across builds (its identity, or its index when it has none).
    void report(services::Log& log, const std::string& entryKey, std::size_t index, const std::string& cause);
    void endBuild() { reported_.swap(current_); }

private:
    std::set<std::string> reported_; // "<entry key>\n<cause>" written by the last build
    std::set<std::string> current_;
};

} // namespace menu
