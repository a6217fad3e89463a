/*
 * Shows a document with a row of buttons in an application-modal dialog and passes each click to
 * the controller. runModal() blocks in a nested loop until close() hides the window and quits that
 * loop. The title bar and Escape only ask the controller to cancel.
 */
#include "platform/qt/windows/PrintWindowQt.h"

#include "platform/qt/system/EntryGuard.h"
#include "platform/qt/windows/RichTextDocument.h"
#include "ui_PrintWindow.h"

#include <QCloseEvent>

namespace platform {

PrintWindowQt::PrintWindowQt(print::PrintWindowController& controller)
    : QDialog(nullptr), controller_(controller), ui_(std::make_unique<Ui::PrintWindow>()) {
    ui_->setupUi(this);
    setWindowModality(Qt::ApplicationModal);
    using C = print::PrintWindowController;
    connectButtons(this, controller_, "the print window",
                   {{ui_->printButton, &C::print},
                    {ui_->cancelButton, &C::cancel},
                    {ui_->pageSetupButton, &C::pageSetup},
                    {ui_->previewButton, &C::preview}});
}

PrintWindowQt::~PrintWindowQt() {
    loop_.quit();
}

void PrintWindowQt::showPlainText(const std::string& text) {
    ui_->printView->setPlainText(QString::fromStdString(text));
}

void PrintWindowQt::showRichText(const richtext::AttributedString& text) {
    setDocumentText(*ui_->printView->document(), text);
}

void PrintWindowQt::runModal() {
    // close() leaves this true, so a second run would otherwise ignore Escape and the title bar.
    closing_ = false;
    ui_->printButton->setFocus();
    loop_.run(*this);
}

void PrintWindowQt::close() {
    // Set before hide(), so a close event or reject() arriving from here on does not cancel again.
    closing_ = true;
    hide();
    loop_.quit();
}

void PrintWindowQt::closeEvent(QCloseEvent* event) {
    event->ignore(); // the controller decides; it closes the window through close()
    if (!closing_)
        controller_.cancel();
}

void PrintWindowQt::reject() {
    if (!closing_)
        controller_.cancel();
}

} // namespace platform
