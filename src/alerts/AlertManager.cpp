/*
 * Keeps the open alert windows and error panels, from opening through their removal and delayed
 * destruction. An alert is counted, sounded, loaded and then listed. When it is answered, its
 * controller calls back through the host interface, which moves it from the open list to a retired
 * list and passes any notice to the handler set for it. The scheduler later destroys what is
 * retired, so a controller can still finish the action that removed it. Failures while opening or
 * in a handler are logged here and do not reach the caller.
 */
#include "alerts/AlertManager.h"

#include "i18n/Translate.h"
#include "platform/services/Dialogs.h"
#include "platform/services/Log.h"
#include "platform/services/PreferencesStore.h"
#include "platform/services/Scheduler.h"
#include "platform/services/Sound.h"
#include "platform/services/Workspace.h"

#include <algorithm>
#include <exception>

namespace alerts {

namespace {

constexpr double kCloseAllDelay = 0.1;

// Finds the item by address, not by value, and hands its ownership to the caller; null means it
// was not in the list. The erase keeps the order, so later entries move down: with three entries,
// taking index 1 turns index 2 into index 1.
template <class T> std::unique_ptr<T> takeOut(std::vector<std::unique_ptr<T>>& list, const T& item) {
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == &item; });
    if (it == list.end())
        return nullptr;
    std::unique_ptr<T> taken = std::move(*it);
    list.erase(it);
    return taken;
}

} // namespace

AlertManager::AlertManager(AlertServices services)
    : s_(services), alertSoundPaths_(services.sound.soundResourcePaths()), draw_(uniformRandomIndex()) {}

// The controller joins the list only once its window has loaded, so a failed load leaves nothing
// listed. The count goes up earlier and is taken back on failure: with 2 open it becomes 3, then 2
// again. The flag keeps a failure before the increment from lowering the count.
void AlertManager::openAlert(const AlertRequest& request) {
    bool counted = false;
    try {
        auto controller =
            std::make_unique<AlertWindowController>(request, static_cast<AlertWindowHost&>(*this), s_.log);
        s_.workspace.bringToFront();
        ++openAlertCount_;
        counted = true;
        try {
            playAlertSound(s_.prefs, alertSoundPaths_, draw_, s_.sound, s_.log);
        } catch (const std::exception& e) {
            s_.log.line(e.what()); // a sound that cannot play never keeps the window away
        }
        controller->loadWindow(s_.views, s_.locality);
        alertWindows_.push_back(std::move(controller));
    } catch (const std::exception& e) {
        if (counted)
            --openAlertCount_;
        s_.log.line(e.what());
    }
}

void AlertManager::hideAllAlerts() {
    for (const auto& alert : alertWindows_)
        if (alert->view())
            alert->view()->orderOut();
}

void AlertManager::showAllAlerts() {
    for (const auto& alert : alertWindows_)
        if (alert->view())
            alert->view()->showAndMakeKey();
}

std::vector<std::string> AlertManager::openAlertTitles() const {
    std::vector<std::string> titles;
    for (const auto& alert : alertWindows_)
        titles.push_back(alert->theReminder());
    return titles;
}

// The index is a position in the order openAlertTitles returns. With three alerts, 0 to 2 are
// accepted and 3 or -1 does nothing.
void AlertManager::exposeCurrentAlert(std::int64_t index) {
    if (index < 0 || static_cast<std::uint64_t>(index) >= alertWindows_.size())
        return; // the menu was built before the list changed
    if (auto* view = alertWindows_[static_cast<std::size_t>(index)]->view())
        view->orderFront();
}

void AlertManager::closeAllCurrentAlerts() {
    try {
        hideAllAlerts();
        const services::Button answer =
            s_.dialogs.ask({i18n::tr("Are you sure you want to close all alert windows?"),
                            i18n::tr("This can not be undone."), i18n::tr("No"), i18n::tr("Yes")});
        // Shown again before the answer is looked at, so declining leaves the alerts on screen.
        showAllAlerts();
        if (answer != services::Button::Alternate)
            return;
        // Closing runs from the scheduler after this call has returned, and takes whatever alerts
        // are listed by then, including one opened in between.
        s_.scheduler.scheduleOnce(kCloseAllDelay, owner_.guard([this] { closeAllNow(); }));
    } catch (const std::exception& e) {
        s_.log.line(e.what());
    }
}

void AlertManager::closeAllNow() {
    // The front is fetched anew each round because OK can take entries out of this list, which
    // would invalidate an iterator held across the call.
    while (!alertWindows_.empty()) {
        const std::size_t before = alertWindows_.size();
        AlertWindowController& first = *alertWindows_.front();
        first.OK();
        if (alertWindows_.size() >= before) // never spin on an alert that would not leave
            alertWindows_.erase(alertWindows_.begin());
    }
}

void AlertManager::openErrorPanel(const std::string& message) {
    try {
        s_.workspace.bringToFront();
        auto panel = std::make_unique<AlertPanelController>(
            message, [this](const AlertPanelController& p) { removeAlertPanel(p); });
        panel->loadWindow(s_.views);
        alertPanelWindows_.push_back(std::move(panel));
    } catch (const std::exception& e) {
        s_.log.line(e.what());
    }
}

template <class T>
void AlertManager::retireLater(std::unique_ptr<T> controller,
                               std::vector<std::unique_ptr<T>> AlertManager::*retired) {
    if (!controller)
        return;
    // The raw pointer serves as the key for finding the controller later. Moving the unique_ptr,
    // or the vector growing, does not change the address of the controller itself.
    const T* item = controller.get();
    (this->*retired).push_back(std::move(controller));
    s_.scheduler.deleteLater(owner_.guard([this, item, retired] {
        takeOut(this->*retired, *item); // destroyed here
    }));
}

// Removing an alert that has already left the list does nothing: takeOut returns null and
// retireLater stops there.
void AlertManager::removeAlertWindow(const AlertWindowController& controller) {
    retireLater(takeOut(alertWindows_, controller), &AlertManager::retiredWindows_);
}

void AlertManager::removeAlertPanel(const AlertPanelController& controller) {
    retireLater(takeOut(alertPanelWindows_, controller), &AlertManager::retiredPanels_);
}

void AlertManager::postRemindAgain(AlertWindowController& controller, const RemindAgainNotice& notice) {
    // Out of the list before the editor opens: Close All or Show All from the tray, while the editor
    // is up, must not reach an alert the user has already answered.
    removeAlertWindow(controller);
    try {
        if (remindAgain_)
            remindAgain_(notice);
    } catch (const std::exception& e) {
        s_.log.line(e.what());
    }
}

// The alert leaves the list before the handler runs, so it stays gone even when the handler
// throws.
void AlertManager::postSnooze(AlertWindowController& controller, const SnoozeNotice& notice) {
    removeAlertWindow(controller);
    try {
        if (snooze_)
            snooze_(notice);
    } catch (const std::exception& e) {
        s_.log.line(e.what());
    }
}

// No index comes back for an empty UUID or before a lookup is set. Unlike in removeReminder, an
// exception from the lookup passes on to the caller.
std::optional<std::int64_t> AlertManager::indexOfReminder(const std::string& reminderUUID) {
    if (!removal_.indexOfReminder || reminderUUID.empty())
        return std::nullopt;
    return removal_.indexOfReminder(reminderUUID);
}

void AlertManager::removeReminder(std::int64_t index) {
    try {
        if (removal_.removeReminder)
            removal_.removeReminder(index);
    } catch (const std::exception& e) {
        s_.log.line(e.what());
    }
}

} // namespace alerts
