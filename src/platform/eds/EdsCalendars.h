#pragma once

#include "calendar/CalendarService.h"

namespace eds {

// The calendars evolution-data-server keeps on the session bus: GNOME Online Accounts' Google, CalDAV
// and Exchange calendars, and those on this computer. Without the service on the bus, reading fails
// with the reason and the other sources go on.
class EdsCalendars : public calendar::CalendarService {
public:
    std::string name() const override { return "evolution-data-server"; }
    calendar::Fetched fetch(plist::Date from, plist::Date to, const std::atomic<bool>& abort) override;
};

} // namespace eds
