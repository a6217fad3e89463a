#pragma once

#include "alerts/AlertViews.h"

#include <QDialog>
#include <memory>

namespace Ui {
class AlertWindow;
}

namespace alerts {
class AlertWindowController;
}

namespace platform {

// The alert window from AlertWindow.ui: binds the controller's fields and forwards its buttons. Closing
// it from the title bar or with Escape acts as OK.
class AlertWindowQt : public QDialog, public alerts::AlertWindowView {
public:
    explicit AlertWindowQt(alerts::AlertWindowController& controller);
    ~AlertWindowQt() override;

    void fill(const alerts::AlertWindowContent& content) override;
    void open() override;
    void orderOut() override;
    void showAndMakeKey() override;
    void orderFront() override;
    void close() override;
    bool emailBoxState() const override;
    bool smsBoxState() const override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void centreOnScreen();
    void askForAttention();

    alerts::AlertWindowController& controller_;
    std::unique_ptr<Ui::AlertWindow> ui_;
    bool closing_ = false;
};

} // namespace platform
