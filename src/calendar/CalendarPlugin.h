#pragma once

#include "calendar/CalendarService.h"

#include <memory>
#include <string>

namespace calendar {

// A calendar service built as a plugin, so that the libraries it needs are needed only where they are
// installed. The plugin stays loaded for the rest of the run. Nothing, with the reason in error, when the
// file or one of its libraries is missing or it lacks the entry.
std::unique_ptr<CalendarService> loadCalendarService(const std::string& path, const char* entry,
                                                     std::string& error);

} // namespace calendar
