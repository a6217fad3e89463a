/*
 * Runs one modal print window over a document fixed at construction, either plain or styled.
 * runWindow() creates the view, fills it and blocks, while the user's actions call back into this
 * object. Printing and cancelling both end in closeWindow(), and open_ lets just the first of them
 * through.
 */
#include "print/PrintWindowController.h"

#include "platform/services/Log.h"
#include "platform/services/Printer.h"

#include <exception>

namespace print {

PrintWindowController::PrintWindowController(std::string stringToPrint, PrintWindowHost& host,
                                             services::Printer& printer, services::Log& log)
    : host_(host), printer_(printer), log_(log), stringToPrint_(std::move(stringToPrint)) {}

PrintWindowController::PrintWindowController(richtext::AttributedString attributedStringToPrint,
                                             PrintWindowHost& host, services::Printer& printer,
                                             services::Log& log)
    : host_(host), printer_(printer), log_(log),
      attributedStringToPrint_(std::move(attributedStringToPrint)) {}

void PrintWindowController::runWindow(PrintWindowViewFactory& views) {
    view_ = views.makePrintWindow(*this);
    windowDidLoad();
    // Set before the modal run, because print() and cancel() arrive during it and do nothing while
    // this is false.
    open_ = true;
    view_->runModal();
}

void PrintWindowController::windowDidLoad() {
    if (!view_)
        return;
    if (stringToPrint_)
        view_->showPlainText(*stringToPrint_);
    else if (attributedStringToPrint_)
        view_->showRichText(*attributedStringToPrint_);
}

// Printing and preview take attributed text, so a plain document is converted on each call.
richtext::AttributedString PrintWindowController::document() const {
    if (stringToPrint_)
        return richtext::AttributedString::fromUtf8(*stringToPrint_);
    return attributedStringToPrint_.value_or(richtext::AttributedString{});
}

void PrintWindowController::print() {
    if (!open_)
        return; // a second press while the window closes
    // A failed print is logged and leaves print_ false, but the window still closes; a failed
    // preview leaves it open.
    try {
        print_ = printer_.print(document());
    } catch (const std::exception& e) {
        log_.line(e.what());
    }
    closeWindow();
}

void PrintWindowController::cancel() {
    if (!open_)
        return;
    cancel_ = true;
    closeWindow();
}

void PrintWindowController::pageSetup() {
    printer_.pageSetup();
}

void PrintWindowController::preview() {
    try {
        printer_.preview(document());
    } catch (const std::exception& e) {
        log_.line(e.what());
    }
}

// open_ is cleared first so that a print() or cancel() set off by closing the view returns at
// once. The host is told last, as it may then drop its reference to this object.
void PrintWindowController::closeWindow() {
    open_ = false;
    if (view_)
        view_->close();
    host_.removePrintWindow(*this);
}

} // namespace print
