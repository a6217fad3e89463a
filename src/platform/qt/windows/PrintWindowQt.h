#pragma once

#include "platform/qt/windows/ModalLoop.h"
#include "print/PrintWindowController.h"

#include <QDialog>
#include <memory>

namespace Ui {
class PrintWindow;
}

namespace platform {

// The print window from PrintWindow.ui: the document in a read-only text view and the controller's
// buttons. It runs modally in a loop of its own, so the main loop's timers keep running; closing it
// from the title bar or with Escape acts as Close.
class PrintWindowQt : public QDialog, public print::PrintWindowView {
public:
    explicit PrintWindowQt(print::PrintWindowController& controller);
    ~PrintWindowQt() override;

    void showPlainText(const std::string& text) override;
    void showRichText(const richtext::AttributedString& text) override;
    void runModal() override;
    void close() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    print::PrintWindowController& controller_;
    std::unique_ptr<Ui::PrintWindow> ui_;
    ModalLoop loop_;
    bool closing_ = false;
};

class PrintWindowQtFactory : public print::PrintWindowViewFactory {
public:
    std::unique_ptr<print::PrintWindowView>
    makePrintWindow(print::PrintWindowController& controller) override {
        return std::make_unique<PrintWindowQt>(controller);
    }
};

} // namespace platform
