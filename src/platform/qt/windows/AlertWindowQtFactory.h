#pragma once

#include "alerts/AlertViews.h"

namespace platform {

class AlertNotifier;

// Makes the Qt alert windows and error panels; with a notifier, each alert is also a desktop
// notification.
class AlertWindowQtFactory : public alerts::AlertViewFactory {
public:
    explicit AlertWindowQtFactory(AlertNotifier* notifier = nullptr) : notifier_(notifier) {}

    std::unique_ptr<alerts::AlertWindowView>
    makeAlertWindow(alerts::AlertWindowController& controller) override;
    std::unique_ptr<alerts::AlertPanelView> makeAlertPanel(alerts::AlertPanelController& controller) override;

private:
    AlertNotifier* notifier_;
};

} // namespace platform
