#pragma once

// Internal to the dates library: the system's time zone database as the one source of zone rules. The
// user's zone is the one the C library and every other program of the desktop use: TZ when it is set
// (a zone name, ":Area/City", a TZif file's path or a POSIX rule), else /etc/localtime (named by its
// link into the database, or by /etc/timezone). Rules are read once and kept until reloadZoneRules().

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unicode/timezone.h>

namespace dates::detail {

// Where the rules are read from; tests point these at files of their own.
struct ZoneSources {
    std::string database = "/usr/share/zoneinfo"; // TZDIR, when set to a folder, replaces it
    std::string localtime = "/etc/localtime";
    std::string timezoneName = "/etc/timezone";
};
// Empty: the system's. Takes effect as a reload does.
void setZoneSourcesForTesting(std::optional<ZoneSources> sources);

// The user's zone id, resolved at the first use after a reload and again whenever TZ changes.
std::string userZoneId();

// A new ICU zone with the system's rules for an id: the user's own zone, or a zone of the database. A
// zone the system cannot give (its file is damaged, or missing while ICU knows the id) falls back, with
// one log line, to ICU's built-in copy, and the user's zone finally to UTC. Throws DateError for an id
// that names no zone.
std::unique_ptr<icu::TimeZone> systemZone(const std::string& id);

// Changes at every reload; caches of objects made from zones compare it to know when to start afresh.
std::uint64_t zoneGeneration();

} // namespace dates::detail
