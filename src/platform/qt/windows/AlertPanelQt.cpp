#include "platform/qt/windows/AlertPanelQt.h"

#include "alerts/AlertPanelController.h"
#include "platform/qt/system/EntryGuard.h"
#include "ui_AlertPanel.h"

#include <QCloseEvent>

namespace platform {

AlertPanelQt::AlertPanelQt(alerts::AlertPanelController& controller)
    : QDialog(nullptr, Qt::Dialog), controller_(controller), ui_(std::make_unique<Ui::AlertPanel>()) {
    ui_->setupUi(this);
    connect(ui_->closeButton, &QPushButton::clicked, this,
            [this] { guarded("the error panel", [&] { controller_.close(); }); });
}

AlertPanelQt::~AlertPanelQt() = default;

void AlertPanelQt::fill(const std::string& errorMessage) {
    ui_->errorField->setText(QString::fromStdString(errorMessage));
}

void AlertPanelQt::open() {
    show();
    raise();
    activateWindow();
}

void AlertPanelQt::close() {
    closing_ = true;
    hide();
}

void AlertPanelQt::closeEvent(QCloseEvent* event) {
    event->ignore();
    if (!closing_)
        controller_.close();
}

void AlertPanelQt::reject() {
    if (!closing_)
        controller_.close();
}

} // namespace platform
