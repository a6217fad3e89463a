/*
 * Stands in for the alert window and panel, so that tests can drive the alert controllers and look
 * at the outcome. The factory makes each view, hands its ownership to the caller and keeps a plain
 * pointer for the test. All windows of one factory write to its one events list, which shows the
 * order of calls across windows; panels only keep their state.
 */
#pragma once

#include "alerts/AlertPanelController.h"
#include "alerts/AlertViews.h"
#include "alerts/AlertWindowController.h"

#include <memory>
#include <string>
#include <vector>

namespace testing_support {

// An alert window without a screen: records what it was told, and its check boxes can be clicked.
class FakeAlertWindowView : public alerts::AlertWindowView {
public:
    // The list is held by reference and written to even by the destructor, so it must outlive the
    // view. With the factory's list, that means the factory must outlive the windows it made.
    explicit FakeAlertWindowView(std::vector<std::string>& events) : events_(events) {}
    ~FakeAlertWindowView() override { record("destroyed"); }

    // Not recorded as an event. The boxes start from the content and can then be changed apart
    // from it, as clicks would do.
    void fill(const alerts::AlertWindowContent& c) override {
        content = c;
        emailBox = c.emailBox;
        smsBox = c.smsBox;
    }
    void open() override {
        record("open");
        visible = true;
    }
    void orderOut() override {
        record("orderOut");
        visible = false;
    }
    void showAndMakeKey() override {
        record("showAndMakeKey");
        visible = true;
    }
    // Leaves visible as it is, unlike showAndMakeKey().
    void orderFront() override { record("orderFront"); }
    void close() override {
        record("close");
        visible = false;
        // Stays set even if the window is opened again.
        closed = true;
    }
    bool emailBoxState() const override { return emailBox; }
    bool smsBoxState() const override { return smsBox; }

    alerts::AlertWindowContent content;
    bool emailBox = false;
    bool smsBox = false;
    bool visible = false;
    bool closed = false;

private:
    // The prefix is the text of the latest fill(), so what is recorded before the first one
    // carries the default content's text.
    void record(const char* what) { events_.push_back(content.reminderText + ": " + what); }
    std::vector<std::string>& events_;
};

class FakeAlertPanelView : public alerts::AlertPanelView {
public:
    void fill(const std::string& message) override { shownMessage = message; }
    void open() override { visible = true; }
    void close() override { visible = false; }

    std::string shownMessage;
    bool visible = false;
};

// Makes fake views and keeps a pointer to each (they live as long as their controllers).
class FakeAlertViewFactory : public alerts::AlertViewFactory {
public:
    std::unique_ptr<alerts::AlertWindowView> makeAlertWindow(alerts::AlertWindowController&) override {
        auto view = std::make_unique<FakeAlertWindowView>(events);
        windows.push_back(view.get());
        return view;
    }
    std::unique_ptr<alerts::AlertPanelView> makeAlertPanel(alerts::AlertPanelController&) override {
        auto view = std::make_unique<FakeAlertPanelView>();
        panels.push_back(view.get());
        return view;
    }

    // Entries are not removed when a view is destroyed, so such a pointer must not be followed any
    // more.
    std::vector<FakeAlertWindowView*> windows;
    std::vector<FakeAlertPanelView*> panels;
    std::vector<std::string> events; // "<text>: open", "<text>: orderOut", ... in order
};

} // namespace testing_support
