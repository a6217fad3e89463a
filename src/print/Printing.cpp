/*
 * Turns the queue or the open alerts into a document and shows it in a print window. Both entry
 * points compose first and then hand a controller to openPrintWindow(), which returns after the
 * modal run. An exception from either stage ends as a log line.
 */
#include "print/Printing.h"

#include "alerts/AlertManager.h"
#include "platform/services/Log.h"
#include "platform/services/Workspace.h"
#include "print/PrintDocuments.h"

#include <algorithm>
#include <exception>

namespace print {

Printing::Printing(PrintServices services) : s_(std::move(services)) {}

Printing::~Printing() = default;

void Printing::print() {
    try {
        std::shared_ptr<PrintWindowController> controller;
        // With no callback set, the styled document is the default.
        if (!s_.showRichText || s_.showRichText())
            controller = std::make_shared<PrintWindowController>(
                composeQueueRich(s_.queue, s_.log, s_.locality), host(), s_.printer, s_.log);
        else
            controller = std::make_shared<PrintWindowController>(composeQueuePlain(s_.queue, s_.locality),
                                                                 host(), s_.printer, s_.log);
        openPrintWindow(std::move(controller));
    } catch (const std::exception& e) {
        s_.log.line(e.what());
    }
}

void Printing::printAllCurrentAlerts() {
    try {
        std::vector<AlertToPrint> open;
        // The order of alertWindows() becomes the printed order.
        for (const auto& alert : s_.alerts.alertWindows())
            open.push_back({alert->thisDate(), alert->theReminderRTFData(), alert->theReminder()});
        openPrintWindow(std::make_shared<PrintWindowController>(composeAlerts(open, s_.log, s_.locality),
                                                                host(), s_.printer, s_.log));
    } catch (const std::exception& e) {
        s_.log.line(e.what());
    }
}

void Printing::openPrintWindow(std::shared_ptr<PrintWindowController> controller) {
    s_.workspace.bringToFront();
    // Listed before the run, since closing the window calls removePrintWindow() while runWindow()
    // is still active.
    printWindows_.push_back(controller);
    // The list and this local keep the controller alive through its own actions.
    try {
        controller->runWindow(s_.views);
    } catch (...) {
        removePrintWindow(*controller); // a window that never opened is not listed as open
        throw;
    }
    // Keeps the latest finished controller after it has left the list; a run that throws leaves
    // the earlier one in place.
    printWindow_ = std::move(controller);
}

void Printing::removePrintWindow(const PrintWindowController& controller) {
    // Matches by address, and a controller that is no longer listed changes nothing, so the error
    // path can call this after a normal close.
    std::erase_if(printWindows_, [&](const auto& held) { return held.get() == &controller; });
}

} // namespace print
