// The entry of the plugin the program loads when it finds it: only then are libecal and GLib needed.
#include "platform/eds/EdsCalendars.h"

extern "C" __attribute__((visibility("default"))) calendar::CalendarService* dorvane_eds_calendars() {
    return new eds::EdsCalendars;
}

extern "C" __attribute__((visibility("default"))) void
dorvane_eds_stall_for_tests(int mode, std::atomic<bool>* inFlight) {
    eds::stallFetchesForTests(mode, inFlight);
}
