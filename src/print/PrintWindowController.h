#pragma once

#include "richtext/AttributedString.h"

#include <memory>
#include <optional>
#include <string>

namespace services {
class Log;
class Printer;
} // namespace services

namespace print {

class PrintWindowController;

// The print window on screen: a read-only view of the document and its buttons, which go to the
// controller's actions. Closing it from the title bar or with Escape acts as Close.
class PrintWindowView {
public:
    virtual ~PrintWindowView() = default;
    virtual void showPlainText(const std::string& text) = 0;
    virtual void showRichText(const richtext::AttributedString& text) = 0;
    // Shows the window and returns once close() has been called.
    virtual void runModal() = 0;
    // Hides the window and ends runModal().
    virtual void close() = 0;
};

class PrintWindowViewFactory {
public:
    virtual ~PrintWindowViewFactory() = default;
    virtual std::unique_ptr<PrintWindowView> makePrintWindow(PrintWindowController& controller) = 0;
};

// What the print window needs of the list that keeps it.
class PrintWindowHost {
public:
    virtual ~PrintWindowHost() = default;
    // Takes the controller out of the list; it stays alive until its window's run has ended.
    virtual void removePrintWindow(const PrintWindowController& controller) = 0;
};

// The print window: a preview of the document with Print, Page Setup, Preview and Close.
class PrintWindowController {
public:
    PrintWindowController(std::string stringToPrint, PrintWindowHost& host, services::Printer& printer,
                          services::Log& log);
    PrintWindowController(richtext::AttributedString attributedStringToPrint, PrintWindowHost& host,
                          services::Printer& printer, services::Log& log);

    // Makes the view, fills it and runs it; returns once the user has printed or closed the window.
    void runWindow(PrintWindowViewFactory& views);
    void windowDidLoad();

    // Prints through the platform's dialog, then closes; cancelling that dialog prints nothing.
    void print();
    void cancel();
    void pageSetup();
    void preview();

    const std::optional<std::string>& stringToPrint() const { return stringToPrint_; }
    const std::optional<richtext::AttributedString>& attributedStringToPrint() const {
        return attributedStringToPrint_;
    }
    bool didCancel() const { return cancel_; }
    bool didPrint() const { return print_; }
    PrintWindowView* view() const { return view_.get(); }

private:
    richtext::AttributedString document() const;
    void closeWindow();

    PrintWindowHost& host_;
    services::Printer& printer_;
    services::Log& log_;
    std::optional<std::string> stringToPrint_;
    std::optional<richtext::AttributedString> attributedStringToPrint_;
    bool cancel_ = false;
    bool print_ = false;
    bool open_ = false;
    std::unique_ptr<PrintWindowView> view_;
};

} // namespace print
