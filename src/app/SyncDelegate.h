#pragma once

#include "sync/SyncController.h"

namespace services {
class Log;
}
namespace scheduling {
class StatusMenu;
}

namespace app {

class AppController;
class PreferencesWindow;
class UserNotices;

// The application controller's side of the sync: the queue replaced and merged, the state shown by the
// preferences window's picture and the tray's icon, the questions asked over the preferences window.
class SyncDelegate : public cloudsync::SyncControllerDelegate {
public:
    SyncDelegate(AppController& app, cloudsync::SyncController& sync, PreferencesWindow& window,
                 scheduling::StatusMenu& menu, UserNotices& notices, services::Log& log)
        : app_(app), sync_(sync), window_(window), menu_(menu), notices_(notices), log_(log) {}

    bool alertWindowParent() override;
    void stateChanged(const std::string& state) override;
    std::optional<plist::Dictionary> getDataDictionary() override;
    bool setDataWithDataDictionary(const plist::Value& dictionary) override;
    void mergeDataWithDataDictionary(const plist::Value& dictionary,
                                     const std::vector<std::string>* onlyThese) override;
    void tellUser(const std::string& message, const std::string& informative) override;

    const std::string& state() const { return state_; }

private:
    AppController& app_;
    cloudsync::SyncController& sync_;
    PreferencesWindow& window_;
    scheduling::StatusMenu& menu_;
    UserNotices& notices_;
    services::Log& log_;
    std::string state_ = "none";
};

} // namespace app
