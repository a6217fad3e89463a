#pragma once

#include "alerts/AlertViews.h"

#include <QDialog>
#include <memory>

namespace Ui {
class AlertPanel;
}

namespace alerts {
class AlertPanelController;
}

namespace platform {

// The error panel from AlertPanel.ui; any way of closing it is its button.
class AlertPanelQt : public QDialog, public alerts::AlertPanelView {
public:
    explicit AlertPanelQt(alerts::AlertPanelController& controller);
    ~AlertPanelQt() override;

    void fill(const std::string& errorMessage) override;
    void open() override;
    void close() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    alerts::AlertPanelController& controller_;
    std::unique_ptr<Ui::AlertPanel> ui_;
    bool closing_ = false;
};

} // namespace platform
