#pragma once

#include "richtext/AttributedString.h"

#include <memory>
#include <optional>
#include <string>

namespace alerts {

class AlertPanelController;
class AlertWindowController;

// What an alert window shows, ready for the view to bind.
struct AlertWindowContent {
    std::string reminderText;
    std::optional<richtext::AttributedString> richText; // shown instead of the plain text when present
    std::string dateText;
    bool emailBox = false;
    bool smsBox = false;
    bool rescheduled = false; // Delete and the rescheduled notice instead of Remind Again
};

// An alert window on screen. Presses of its buttons go to its controller's actions; closing it from
// the title bar acts as OK.
class AlertWindowView {
public:
    virtual ~AlertWindowView() = default;

    virtual void fill(const AlertWindowContent& content) = 0;
    // Above normal windows, on every workspace where the desktop allows, centred, shown.
    virtual void open() = 0;
    virtual void orderOut() = 0;
    virtual void showAndMakeKey() = 0;
    // To the front without taking the keyboard.
    virtual void orderFront() = 0;
    virtual void close() = 0;
    virtual bool emailBoxState() const = 0;
    virtual bool smsBoxState() const = 0;
};

// The error panel; its button goes to its controller's close().
class AlertPanelView {
public:
    virtual ~AlertPanelView() = default;
    virtual void fill(const std::string& errorMessage) = 0;
    virtual void open() = 0;
    virtual void close() = 0;
};

// Makes the views; each view lives as long as its controller.
class AlertViewFactory {
public:
    virtual ~AlertViewFactory() = default;
    virtual std::unique_ptr<AlertWindowView> makeAlertWindow(AlertWindowController& controller) = 0;
    virtual std::unique_ptr<AlertPanelView> makeAlertPanel(AlertPanelController& controller) = 0;
};

} // namespace alerts
