#pragma once

#include "dates/Locality.h"
#include "print/PrintWindowController.h"

#include <functional>
#include <memory>
#include <vector>

namespace alerts {
class AlertManager;
}
namespace services {
class Log;
class Printer;
class Workspace;
} // namespace services
namespace store {
class ReminderQueue;
}

namespace print {

// Everything printing works through; all must outlive it.
struct PrintServices {
    services::Log& log;
    services::Workspace& workspace;
    services::Printer& printer;
    PrintWindowViewFactory& views;
    const store::ReminderQueue& queue;
    std::function<bool()> showRichText; // the "showRichText" setting as the application holds it
    const alerts::AlertManager& alerts;
    dates::Locality locality = {}; // empty: the user's zone and locale
};

// The menu's two print commands and the print windows they open.
class Printing : private PrintWindowHost {
public:
    explicit Printing(PrintServices services);
    ~Printing() override;
    Printing(const Printing&) = delete;
    Printing& operator=(const Printing&) = delete;

    // The whole queue, styled or plain as the "showRichText" setting says; returns when the window closes.
    void print();
    // The open alerts, oldest first, always styled.
    void printAllCurrentAlerts();

    // The last print window made, kept after it closed.
    const PrintWindowController* printWindow() const { return printWindow_.get(); }
    // The open print windows.
    const std::vector<std::shared_ptr<PrintWindowController>>& printWindows() const { return printWindows_; }

private:
    void removePrintWindow(const PrintWindowController& controller) override;
    PrintWindowHost& host() { return *this; }
    void openPrintWindow(std::shared_ptr<PrintWindowController> controller);

    PrintServices s_;
    std::shared_ptr<PrintWindowController> printWindow_;
    std::vector<std::shared_ptr<PrintWindowController>> printWindows_;
};

} // namespace print
