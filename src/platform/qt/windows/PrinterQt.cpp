/*
 * Prints, previews and sets up pages through Qt's dialogs, which all work on one QPrinter member.
 * Printing and preview both end in printOn(), which builds a temporary QTextDocument from the
 * attributed text and sends it to the printer it is given.
 */
#include "platform/qt/windows/PrinterQt.h"

#include "platform/qt/system/QtTranslate.h"
#include "platform/qt/windows/ModalLoop.h"
#include "platform/qt/windows/RichTextDocument.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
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
    dialog.setWindowTitle(qtr("Print Reminders"));
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    // Any result but acceptance returns before something is printed, so false tells the caller
    // that the user backed out.
    if (runModal(dialog, Modal::window) != QDialog::Accepted)
        return false;
    printOn(printer_, text);
    return true;
}

// An unnamed line edit inside a combo box is taken for the zoom, any other for the page number;
// names already set are kept.
void PrinterQt::namePreview(QPrintPreviewDialog& dialog) {
    dialog.setWindowTitle(qtr("Print Preview"));
    dialog.setAccessibleName(qtr("Print Preview"));
    // Qt leaves the pages themselves, the page number and the zoom unnamed: a screen reader would say
    // only "graphic" and "text".
    for (auto* field : dialog.findChildren<QLineEdit*>())
        if (field->accessibleName().isEmpty())
            field->setAccessibleName(qobject_cast<QComboBox*>(field->parentWidget())
                                         ? qtrc("print preview field", "Zoom")
                                         : qtrc("print preview field", "Page"));
    for (auto* pages : dialog.findChildren<QPrintPreviewWidget*>()) {
        pages->setAccessibleName(qtr("Pages to print"));
        for (auto* view : pages->findChildren<QWidget*>())
            if (view->focusPolicy() != Qt::NoFocus && view->accessibleName().isEmpty())
                view->setAccessibleName(pages->accessibleName());
    }
}

void PrinterQt::preview(const richtext::AttributedString& text) {
    QPrintPreviewDialog dialog(&printer_);
    namePreview(dialog);
    // Qt asks for the pages again when the settings change, so the text is laid out anew for the
    // printer passed in. Holding text by reference is enough, as the modal run ends before this
    // method returns.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&text](QPrinter* printer) { printOn(*printer, text); });
    runModal(dialog, Modal::window);
}

void PrinterQt::pageSetup() {
    QPageSetupDialog dialog(&printer_);
    runModal(dialog, Modal::window);
}

} // namespace platform
