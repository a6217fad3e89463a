#pragma once

#include "plist/Value.h"

#include <atomic>
#include <string>
#include <vector>

// Reading calendar sources, on the calling thread (a worker): files, subscribed addresses and CalDAV
// accounts. Every request has a 30 s time-out, TLS is verified, and answers are bounded in size.

namespace calendar {

struct SourceSpec {
    enum class Kind { file, subscription, caldav };
    Kind kind = Kind::file;
    std::string identifier;
    std::string location; // a path, an http(s)/webcal address, or a CalDAV address
    std::string user;     // CalDAV only
};

// One calendar of a source with the iCalendar texts that hold its events.
struct FetchedCalendar {
    std::string identifier;
    std::string title;
    std::vector<std::string> texts;
    // The account, file or address it comes from, when it is not the source's own location.
    std::string sourceName = {};
    // A CalDAV calendar's getctag and sync-token, and the end of the window its events were asked for:
    // while the tag stays and the window still covers what is needed, the events are not asked again.
    std::string tag = {};
    plist::Date fetchedUntil = {};
};

struct Fetched {
    std::vector<FetchedCalendar> calendars;
    std::string error; // empty on success; then calendars hold everything the source has
    // Calendars of a service that could not be read while its others were, each with the reason.
    std::vector<std::string> warnings = {};
};

// The CalDAV query asks for the events overlapping [from, to). A calendar of previous (the source's last
// reading) whose tag is unchanged and that was read at least until neededUntil keeps its events. home
// holds the account's calendar home between readings: when known, it is asked directly (one PROPFIND for
// every calendar's tag); it is cleared when it could not be read, so that the next reading looks again.
// Errors are in words ("wrong user name or password", "server not found", "not a calendar", ...). The
// calendars of an account together are bounded as one answer is.
Fetched fetchSource(const SourceSpec& source, const std::string& password, plist::Date from, plist::Date to,
                    const std::atomic<bool>& abort, const std::vector<FetchedCalendar>& previous = {},
                    plist::Date neededUntil = {}, std::string* home = nullptr);

// "webcal://" as the https address it stands for; addresses of other schemes are refused ("").
std::string subscriptionAddress(const std::string& location);
// A "webcal://" address as plain http, tried when https finds no server; "" for any other address or
// one with a user in it.
std::string plainSubscriptionAddress(const std::string& location);

// A source's error as the Calendar tab and the import's summary show it: the fixed words in the user's
// language (the log keeps them in English); nothing for no error.
std::string shownCalendarError(const std::string& error);

} // namespace calendar
