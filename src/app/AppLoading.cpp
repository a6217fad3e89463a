#include "app/AppController.h"
#include "dates/PlainDate.h"
#include "platform/services/Clock.h"
#include "platform/services/PreferencesStore.h"

#include <initializer_list>

namespace app {

namespace {

using store::Field;

// Lists that older versions did not write get one value per due date; each list takes its own instant.
void fillMissing(store::ReminderQueue& queue, Field field, const plist::Value& fill) {
    if (!queue.array(field).empty())
        return;
    queue.loadArray(field, plist::Array(queue.size(), fill));
}

} // namespace

void AppController::loadQueue() {
    iCalCalendars_ = s_.prefs.arrayValue("iCalCalendars");
    queue_.loadArray(Field::importedUIDs, s_.prefs.arrayValue("importedUIDs"));
    // Due dates keep their instants; anything that is not a date stays as found (it has no blank value),
    // and the due check steps over that entry until it is repaired.
    queue_.loadArray(Field::reminderQueue, s_.prefs.arrayValue("reminderQueue"));

    sorter_.sortType = static_cast<std::int32_t>(s_.prefs.integerValue("sortType"));
    showItemIndex_ = s_.prefs.boolValue("showItemIndex");
    showRichText_ = s_.prefs.boolValue("showRichText");
    truncateReminders_ = s_.prefs.boolValue("truncateReminders");

    for (Field f :
         {Field::reminderDateTimeCreated, Field::reminderDateTimeFired, Field::reminderDateTimeModified,
          Field::reminderRecent, Field::reminderUUID, Field::reminderDescriptions, Field::reminderRTFs})
        queue_.loadArray(f, s_.prefs.arrayValue(store::fieldName(f)));

    fillMissing(queue_, Field::reminderDateTimeCreated, s_.clock.now());
    fillMissing(queue_, Field::reminderDateTimeFired, store::kDistantPast);
    fillMissing(queue_, Field::reminderDateTimeModified, s_.clock.now());
    fillMissing(queue_, Field::reminderRecent, false);
    if (queue_.reminderUUID.empty()) {
        plist::Array ids;
        for (std::size_t i = 0; i < queue_.size(); ++i)
            ids.emplace_back(store::UUIDString());
        queue_.loadArray(Field::reminderUUID, std::move(ids));
    }

    for (Field f :
         {Field::reminderTypes, Field::reminderIntervals, Field::reminderTasks, Field::reminderSendEmail,
          Field::reminderSendSMS, Field::reminderExtras, Field::reminderOffsets})
        queue_.loadArray(f, s_.prefs.arrayValue(store::fieldName(f)));
    queue_.recentReminders = s_.prefs.arrayValue("recentReminders");
    sendEmail_ = s_.prefs.boolValue("sendEmail");
}

} // namespace app
