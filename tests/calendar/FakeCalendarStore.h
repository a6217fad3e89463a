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
                     std::function<void(std::vector<services::SourceEvents>)> done) override {
        fetches.push_back({start, end, reload});
        services::SourceEvents answer{"fake", "Fake calendars", {}, complete && error.empty(), error, 0};
        for (auto e : events)
            if (e.startDate >= start && e.startDate < end) {
                e.sourceIdentifier = "fake";
                answer.events.push_back(e);
            }
        if (!error.empty())
            answer.events.clear();
        scheduler_.post([done = std::move(done), answer = std::move(answer)]() mutable { done({answer}); });
    }
    void setChangeHandler(std::function<void()> handler) override { changed = std::move(handler); }

    std::vector<services::CalendarInfo> found{{"cal-1", "Work", "Nextcloud"}};
    std::vector<services::CalendarEvent> events;
    // How the one source answers: in full, or failed with an error (then with no events).
    bool complete = true;
    std::string error;
    std::vector<Fetch> fetches;
    std::function<void()> changed;

private:
    services::Scheduler& scheduler_;
};

} // namespace testing_support
