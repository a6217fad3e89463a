#pragma once

#include "platform/services/Printer.h"

#include <QPrinter>

class QPrintPreviewDialog;
class QWidget;

namespace platform {

// Printing through Qt's print dialog (CUPS printers, and "Print to File" for PDF). One QPrinter holds
// the page settings for the whole session, so a choice made once is offered again next time.
class PrinterQt : public services::Printer {
public:
    PrinterQt();

    bool print(const richtext::AttributedString& text) override;
    void preview(const richtext::AttributedString& text) override;
    void pageSetup() override;

    // Prints on the given printer as it is set up, without a dialog.
    static void printOn(QPrinter& printer, const richtext::AttributedString& text);
    QPrinter& sharedPrinter() { return printer_; }
    // Gives the preview window and its pages the names a screen reader says.
    static void namePreview(QPrintPreviewDialog& dialog);

private:
    QPrinter printer_;
};

} // namespace platform
