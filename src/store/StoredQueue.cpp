#include "store/StoredQueue.h"

#include "platform/services/PreferencesStore.h"
#include "store/ReminderQueue.h"

#include <initializer_list>

namespace store {

namespace {

// Lists that older versions did not write get one value per due date.
void fillMissing(ReminderQueue& queue, Field field, const plist::Value& fill) {
    if (!queue.array(field).empty())
        return;
    queue.loadArray(field, plist::Array(queue.size(), fill));
}

} // namespace

void loadStoredQueue(ReminderQueue& queue, const services::PreferencesStore& prefs, plist::Date now) {
    queue.loadArray(Field::importedUIDs, prefs.arrayValue("importedUIDs"));
    // Due dates keep their instants; anything that is not a date stays as found (it has no blank value),
    // and the due check steps over that entry until it is repaired.
    queue.loadArray(Field::reminderQueue, prefs.arrayValue("reminderQueue"));
    for (Field f :
         {Field::reminderDateTimeCreated, Field::reminderDateTimeFired, Field::reminderDateTimeModified,
          Field::reminderRecent, Field::reminderUUID, Field::reminderDescriptions, Field::reminderRTFs})
        queue.loadArray(f, prefs.arrayValue(fieldName(f)));

    fillMissing(queue, Field::reminderDateTimeCreated, now);
    fillMissing(queue, Field::reminderDateTimeFired, kDistantPast);
    fillMissing(queue, Field::reminderDateTimeModified, now);
    fillMissing(queue, Field::reminderRecent, false);
    if (queue.reminderUUID.empty()) {
        plist::Array ids;
        for (std::size_t i = 0; i < queue.size(); ++i)
            ids.emplace_back(UUIDString());
        queue.loadArray(Field::reminderUUID, std::move(ids));
    }

    for (Field f :
         {Field::reminderTypes, Field::reminderIntervals, Field::reminderTasks, Field::reminderSendEmail,
          Field::reminderSendSMS, Field::reminderExtras, Field::reminderOffsets})
        queue.loadArray(f, prefs.arrayValue(fieldName(f)));
    queue.recentReminders = prefs.arrayValue("recentReminders");
}

} // namespace store
