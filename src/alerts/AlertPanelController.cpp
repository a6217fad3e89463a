/*
 * Opens the error view and, on closing, closes that view before calling closed_ as the last step.
 */
#include "alerts/AlertPanelController.h"

namespace alerts {

void AlertPanelController::loadWindow(AlertViewFactory& views) {
    view_ = views.makeAlertPanel(*this);
    view_->fill(errorMessage_);
    view_->open();
}

void AlertPanelController::close() {
    if (view_)
        view_->close();
    if (closed_)
        closed_(*this);
}

} // namespace alerts
