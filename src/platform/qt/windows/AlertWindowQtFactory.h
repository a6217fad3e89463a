#pragma once

#include "alerts/AlertViews.h"

namespace platform {

// Makes the Qt alert windows and error panels.
class AlertWindowQtFactory : public alerts::AlertViewFactory {
public:
    std::unique_ptr<alerts::AlertWindowView>
    makeAlertWindow(alerts::AlertWindowController& controller) override;
    std::unique_ptr<alerts::AlertPanelView> makeAlertPanel(alerts::AlertPanelController& controller) override;
};

} // namespace platform
