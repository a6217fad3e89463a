/*
 * Builds the Qt views and returns them as the interfaces' owning pointers; the notifier goes to
 * alert windows alone, since error panels take none.
 */
#include "platform/qt/windows/AlertWindowQtFactory.h"

#include "platform/qt/windows/AlertPanelQt.h"
#include "platform/qt/windows/AlertWindowQt.h"

namespace platform {

std::unique_ptr<alerts::AlertWindowView>
AlertWindowQtFactory::makeAlertWindow(alerts::AlertWindowController& c) {
    return std::make_unique<AlertWindowQt>(c, notifier_);
}

std::unique_ptr<alerts::AlertPanelView>
AlertWindowQtFactory::makeAlertPanel(alerts::AlertPanelController& c) {
    return std::make_unique<AlertPanelQt>(c);
}

} // namespace platform
