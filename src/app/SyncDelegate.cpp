/*
 * Carries what the sync asks for to the queue, the windows and the notices. Replacing the data
 * saves the defaults at once. Merging sets the data's modification date instead, and only when
 * something was merged.
 */
#include "app/SyncDelegate.h"

#include "app/AppController.h"
#include "app/AppFeatures.h"
#include "app/UserNotices.h"
#include "platform/services/Log.h"
#include "scheduling/StatusMenu.h"
#include "store/DataDictionary.h"
#include "sync/QueueMerge.h"

#include <exception>

namespace app {

bool SyncDelegate::alertWindowParent() {
    window_.showTheWindow();
    return true;
}

void SyncDelegate::stateChanged(const std::string& state) {
    state_ = state;
    window_.iCloudStateChanged(state);
    menu_.showSyncState(state);
}

std::optional<plist::Dictionary> SyncDelegate::getDataDictionary() {
    return store::getDataDictionary(app_.queue(), log_);
}

bool SyncDelegate::setDataWithDataDictionary(const plist::Value& dictionary) {
    if (!store::setDataWithDataDictionary(app_.queue(), dictionary, log_))
        return false;
    app_.saveDefaults();
    return true;
}

void SyncDelegate::mergeDataWithDataDictionary(const plist::Value& dictionary,
                                               const std::vector<std::string>* onlyThese) {
    // An exception ends here as a log line; the function returns nothing, so the caller sees no
    // difference.
    try {
        if (cloudsync::mergeDataWithDataDictionary(app_.queue(), dictionary, log_, onlyThese).merged > 0)
            sync_.setDataModificationDate();
    } catch (const std::exception& e) {
        log_.line(e.what());
    }
}

void SyncDelegate::tellUser(const std::string& message, const std::string& informative) {
    // Both texts together are the cause, so the same message with other details is shown again.
    notices_.tellOnce(message + informative, message, informative);
}

} // namespace app
