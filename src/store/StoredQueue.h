#pragma once

#include "plist/Value.h"

namespace services {
class PreferencesStore;
}

namespace store {

class ReminderQueue;

// Loads the queue and the recent list from stored settings as start-up does: every array as stored, and
// the lists older versions did not write filled once per due date (created and modified now, never
// fired, not recent, a new identity each). syncArrays then brings the arrays in step.
void loadStoredQueue(ReminderQueue& queue, const services::PreferencesStore& prefs, plist::Date now);

} // namespace store
