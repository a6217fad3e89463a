#pragma once

#include "calendar/CalendarService.h"
#include "tasks/TaskRunner.h"

#include <memory>

namespace eds {

struct Watch;

// The calendars evolution-data-server keeps on the session bus: GNOME Online Accounts' Google, CalDAV
// and Exchange calendars, and those on this computer. Without the service on the bus, reading fails
// with the reason and the other sources go on. Its changes are heard on a sequence of the sources' task
// runner, which runs a GLib main context of its own there.
class EdsCalendars : public calendar::CalendarService {
public:
    EdsCalendars();
    ~EdsCalendars() override;
    EdsCalendars(const EdsCalendars&) = delete;
    EdsCalendars& operator=(const EdsCalendars&) = delete;

    std::string name() const override { return "evolution-data-server"; }
    calendar::Fetched fetch(plist::Date from, plist::Date to, const std::atomic<bool>& abort) override;
    void useRunner(tasks::TaskRunner& runner) override;
    void watch(std::function<void()> changed) override;
    // Without, the service is read only while it already runs, and never started.
    void setMayStart(bool mayStart) override;
    void stop() override;

private:
    std::shared_ptr<Watch> watch_;
    tasks::Sequence sequence_;
    tasks::Owner owner_; // last: goes first
};

// For tests, a call that hangs: from now on each fetch stalls at its start, 1 until it is cancelled, 2
// deaf to that too (0 lets them run); inFlight is set once one stalls.
void stallFetchesForTests(int mode, std::atomic<bool>* inFlight);

} // namespace eds
