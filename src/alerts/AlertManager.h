#pragma once

#include "alerts/AlertPanelController.h"
#include "alerts/AlertSound.h"
#include "alerts/AlertWindowController.h"
#include "alerts/AlertWindows.h"
#include "dates/Locality.h"
#include "tasks/TaskRunner.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace services {
class Dialogs;
class Log;
class PreferencesStore;
class Scheduler;
class Sound;
class Workspace;
} // namespace services

namespace alerts {

// Everything the alert windows work through; all must outlive the manager.
struct AlertServices {
    services::Scheduler& scheduler;
    services::Dialogs& dialogs;
    services::Log& log;
    services::Workspace& workspace;
    services::PreferencesStore& prefs;
    services::Sound& sound;
    AlertViewFactory& views;
    dates::Locality locality = {}; // empty: the user's zone and locale
};

// How Delete reaches the queue: the entry's index by its UUID, and the asking removal.
struct ReminderRemoval {
    std::function<std::optional<std::int64_t>(const std::string& reminderUUID)> indexOfReminder;
    std::function<void(std::int64_t index)> removeReminder;
};

// The open alert windows and error panels, oldest first, and the operations on all of them.
class AlertManager : public AlertWindows, private AlertWindowHost {
public:
    explicit AlertManager(AlertServices services);
    ~AlertManager() override = default;
    AlertManager(const AlertManager&) = delete;
    AlertManager& operator=(const AlertManager&) = delete;

    // AlertWindows
    void openAlert(const AlertRequest& request) override;
    void hideAllAlerts() override;
    void showAllAlerts() override;
    std::int64_t openAlertCount() const override { return openAlertCount_; }
    // Told when an alert is answered: the count beside the tray icon follows at once.
    void setCountChangedHandler(std::function<void()> handler) { countChanged_ = std::move(handler); }
    std::vector<std::string> openAlertTitles() const override;
    void exposeCurrentAlert(std::int64_t index) override;
    void closeAllCurrentAlerts() override;
    void openErrorPanel(const std::string& message) override;

    void setReminderRemoval(ReminderRemoval removal) { removal_ = std::move(removal); }
    // Remind Again's receiver: makes a new reminder from the notice.
    void setRemindAgainHandler(std::function<void(const RemindAgainNotice&)> handler) {
        remindAgain_ = std::move(handler);
    }
    // A quick snooze's receiver: makes the new reminder from the notice, without a window.
    void setSnoozeHandler(std::function<void(const SnoozeNotice&)> handler) { snooze_ = std::move(handler); }
    void setRandomIndex(RandomIndex draw) { draw_ = std::move(draw); }

    // The pool for the random sound choice: every sound resource, until the preferences replace it.
    const std::vector<std::string>& alertSoundPaths() const { return alertSoundPaths_; }
    void setAlertSoundPaths(std::vector<std::string> paths) { alertSoundPaths_ = std::move(paths); }

    const std::vector<std::unique_ptr<AlertWindowController>>& alertWindows() const { return alertWindows_; }
    const std::vector<std::unique_ptr<AlertPanelController>>& alertPanelWindows() const {
        return alertPanelWindows_;
    }

private:
    // AlertWindowHost
    void decrementOpenAlertCount() override {
        --openAlertCount_;
        if (countChanged_)
            countChanged_();
    }
    void removeAlertWindow(const AlertWindowController& controller) override;
    void postRemindAgain(AlertWindowController& controller, const RemindAgainNotice& notice) override;
    void postSnooze(AlertWindowController& controller, const SnoozeNotice& notice) override;
    std::optional<std::int64_t> indexOfReminder(const std::string& reminderUUID) override;
    void removeReminder(std::int64_t index) override;

    void closeAllNow();
    void removeAlertPanel(const AlertPanelController& controller);
    // Controllers leave their lists from inside their own actions; each is destroyed once control is
    // back in the loop it left from, never in a window's loop opened meanwhile.
    template <class T>
    void retireLater(std::unique_ptr<T> controller, std::vector<std::unique_ptr<T>> AlertManager::*retired);

    AlertServices s_;
    std::vector<std::unique_ptr<AlertWindowController>> alertWindows_;
    std::vector<std::unique_ptr<AlertPanelController>> alertPanelWindows_;
    // Out of their lists, waiting to be destroyed; the manager's own, so they never outlive it.
    std::vector<std::unique_ptr<AlertWindowController>> retiredWindows_;
    std::vector<std::unique_ptr<AlertPanelController>> retiredPanels_;
    tasks::Owner owner_; // last: what it scheduled does nothing once it is gone
    std::int64_t openAlertCount_ = 0;
    std::function<void()> countChanged_;
    std::vector<std::string> alertSoundPaths_;
    RandomIndex draw_;
    ReminderRemoval removal_;
    std::function<void(const RemindAgainNotice&)> remindAgain_;
    std::function<void(const SnoozeNotice&)> snooze_;
};

} // namespace alerts
