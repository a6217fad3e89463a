/*
 * Fills the controller from the stored settings: loadQueue takes the calendar list, loads the
 * queue with the current time at hand, and ends in loadSettings, which reads the sort type and the
 * on/off switches.
 */
#include "app/AppController.h"
#include "platform/services/Clock.h"
#include "platform/services/PreferencesStore.h"
#include "store/StoredQueue.h"

namespace app {

void AppController::loadQueue() {
    iCalCalendars_ = s_.prefs.arrayValue("iCalCalendars");
    store::loadStoredQueue(queue_, s_.prefs, s_.clock.now());
    loadSettings();
}

void AppController::loadSettings() {
    sorter_.sortType = static_cast<std::int32_t>(s_.prefs.integerValue("sortType"));
    showItemIndex_ = s_.prefs.boolValue("showItemIndex");
    showRichText_ = s_.prefs.boolValue("showRichText");
    truncateReminders_ = s_.prefs.boolValue("truncateReminders");
    sendEmail_ = s_.prefs.boolValue("sendEmail");
}

} // namespace app
