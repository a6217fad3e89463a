/*
 * Prints rich text, with a preview and a page setup. The dialogs all work on the one printer_, so
 * what the user chooses in one is still set when the next opens. Printing and preview both draw
 * through printOn.
 */
#include "platform/qt/system/PrinterQt.h"

#include "platform/qt/windows/ModalLoop.h"
#include "platform/qt/windows/RichTextDocument.h"

#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QTextDocument>

namespace platform {

PrinterQt::PrinterQt() : printer_(QPrinter::HighResolution) {
    printer_.setDocName(QStringLiteral("Reminders"));
}

void PrinterQt::printOn(QPrinter& printer, const richtext::AttributedString& text) {
    QTextDocument document;
    setDocumentText(document, text);
    // QTextDocument lays the text out from the top left of the printable area: never centred.
    document.print(&printer);
}

bool PrinterQt::print(const richtext::AttributedString& text) {
    QPrintDialog dialog(&printer_);
    dialog.setWindowTitle(QStringLiteral("Print Reminders"));
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    if (runModal(dialog, Modal::window) != QDialog::Accepted)
        return false;
    printOn(printer_, text);
    // True means only that the text went to the printer: printOn reports no failure.
    return true;
}

void PrinterQt::preview(const richtext::AttributedString& text) {
    QPrintPreviewDialog dialog(&printer_);
    dialog.setWindowTitle(QStringLiteral("Print Preview"));
    // The dialog may ask for the pages again, for instance after a changed setting, and each time
    // the text is laid out anew.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&text](QPrinter* printer) { printOn(*printer, text); });
    runModal(dialog, Modal::window);
}

void PrinterQt::pageSetup() {
    QPageSetupDialog dialog(&printer_);
    runModal(dialog, Modal::window);
}

} // namespace platform
