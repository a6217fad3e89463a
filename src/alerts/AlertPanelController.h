#pragma once

#include "alerts/AlertViews.h"

#include <functional>
#include <memory>
#include <string>

namespace alerts {

// The small error panel: one message and a button that closes it.
class AlertPanelController {
public:
    // closed takes the controller out of the list that keeps it.
    AlertPanelController(std::string errorMessage, std::function<void(const AlertPanelController&)> closed)
        : errorMessage_(std::move(errorMessage)), closed_(std::move(closed)) {}

    void loadWindow(AlertViewFactory& views);
    void close();

    const std::string& errorMessage() const { return errorMessage_; }
    AlertPanelView* view() const { return view_.get(); }

private:
    std::string errorMessage_;
    std::function<void(const AlertPanelController&)> closed_;
    std::unique_ptr<AlertPanelView> view_;
};

} // namespace alerts
