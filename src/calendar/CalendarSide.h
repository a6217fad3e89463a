#pragma once

// The app layer's view of calendar import, declared here so that the calendar implements it without
// linking the app layer.

namespace app {

// The calendar side: its event store, the import and the store-change handler.
class CalendarSide {
public:
    virtual ~CalendarSide() = default;
    // Opens the event store, observes its change notice and refreshes the event list.
    virtual void start() = 0;
    virtual void importCalendarEvents() = 0;
    // The daily refresh and the store's change notice.
    virtual void storeChanged() = 0;
};

class NullCalendarSide : public CalendarSide {
public:
    void start() override {}
    void importCalendarEvents() override {}
    void storeChanged() override {}
};

} // namespace app
