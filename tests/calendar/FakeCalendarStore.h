#pragma once

#include "platform/services/CalendarStore.h"
#include "platform/services/Scheduler.h"

#include <vector>

namespace testing_support {

// Calendars held in memory. Answers are posted to the main thread as a real store's would be, so a test
// runs the scheduler's posted work to receive them.
class FakeCalendarStore : public services::CalendarStore {
public:
    struct Fetch {
        plist::Date start;
        plist::Date end;
        bool reload;
    };

    explicit FakeCalendarStore(services::Scheduler& scheduler) : scheduler_(scheduler) {}

    std::vector<services::CalendarInfo> calendars() const override { return found; }
    void fetchEvents(plist::Date start, plist::Date end, bool reload,
                     std::function<void(std::vector<services::CalendarEvent>)> done) override {
        fetches.push_back({start, end, reload});
        std::vector<services::CalendarEvent> answer;
        for (const auto& e : events)
            if (e.startDate >= start && e.startDate < end)
                answer.push_back(e);
        scheduler_.post([done = std::move(done), answer = std::move(answer)]() mutable { done(answer); });
    }
    void setChangeHandler(std::function<void()> handler) override { changed = std::move(handler); }

    std::vector<services::CalendarInfo> found{{"cal-1", "Work", "Nextcloud"}};
    std::vector<services::CalendarEvent> events;
    std::vector<Fetch> fetches;
    std::function<void()> changed;

private:
    services::Scheduler& scheduler_;
};

} // namespace testing_support
