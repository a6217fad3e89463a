#pragma once

#include "alerts/AlertViews.h"
#include "platform/qt/system/DesktopNotifications.h"

#include <QDialog>
#include <memory>
#include <optional>

namespace Ui {
class AlertWindow;
}

namespace alerts {
class AlertWindowController;
}

namespace platform {

class AlertNotifier;

// The alert window from AlertWindow.ui: binds the controller's fields and forwards its buttons. Closing
// it from the title bar or with Escape acts as OK. With a notifier, the alert is also a desktop
// notification while it is open, whose buttons reach the window's own.
class AlertWindowQt : public QDialog, public alerts::AlertWindowView {
public:
    explicit AlertWindowQt(alerts::AlertWindowController& controller, AlertNotifier* notifier = nullptr);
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
    void postNotification();
    void withdrawNotification();

    alerts::AlertWindowController& controller_;
    std::unique_ptr<Ui::AlertWindow> ui_;
    bool closing_ = false;
    AlertNotifier* notifier_;
    alerts::AlertWindowContent content_;
    std::optional<DesktopNotifications::Handle> notification_;
};

} // namespace platform
