#pragma once

#include "sync/iCloudController.h"

namespace services {
class Log;
}

namespace app {

class AppController;
class PreferencesWindow;
class UserNotices;

// The application controller's side of the sync: the queue replaced and merged, the state kept for
// the tray and the preferences window (which draw it in a later step).
class SyncDelegate : public cloudsync::iCloudControllerDelegate {
public:
    SyncDelegate(AppController& app, cloudsync::iCloudController& sync, PreferencesWindow& window,
                 UserNotices& notices, services::Log& log)
        : app_(app), sync_(sync), window_(window), notices_(notices), log_(log) {}

    bool iCloudControllerGetAlertWindowParent() override;
    void stateChanged(const std::string& state) override { state_ = state; }
    std::optional<plist::Dictionary> getDataDictionary() override;
    bool setDataWithDataDictionary(const plist::Value& dictionary) override;
    void mergeDataWithDataDictionary(const plist::Value& dictionary,
                                     const std::vector<std::string>* onlyThese) override;
    void tellUser(const std::string& message, const std::string& informative) override;

    const std::string& state() const { return state_; }

private:
    AppController& app_;
    cloudsync::iCloudController& sync_;
    PreferencesWindow& window_;
    UserNotices& notices_;
    services::Log& log_;
    std::string state_ = "none";
};

} // namespace app
