#include "platform/qt/windows/AlertPanelQt.h"

#include "alerts/AlertPanelController.h"
#include "platform/qt/system/EntryGuard.h"
#include "ui_AlertPanel.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <algorithm>

namespace platform {

AlertPanelQt::AlertPanelQt(alerts::AlertPanelController& controller)
    : QDialog(nullptr, Qt::Dialog), controller_(controller), ui_(std::make_unique<Ui::AlertPanel>()) {
    ui_->setupUi(this);
    connect(ui_->closeButton, &QPushButton::clicked, this,
            [this] { guarded("the error panel", [&] { controller_.close(); }); });
}

AlertPanelQt::~AlertPanelQt() = default;

void AlertPanelQt::fill(const std::string& errorMessage) {
    // What follows the first blank line is detail (a server's own words): it scrolls in a box of its own
    // rather than making the panel as tall as the text.
    const QString text = QString::fromStdString(errorMessage);
    const qsizetype blank = text.indexOf(QLatin1String("\n\n"));
    ui_->errorField->setText(blank < 0 ? text : text.left(blank));
    const QString detail = blank < 0 ? QString() : text.mid(blank + 2);
    ui_->detailField->setPlainText(detail);
    ui_->detailField->setVisible(!detail.isEmpty());
    if (!detail.isEmpty()) {
        // A few lines high, whatever the detail's length: the rest scrolls.
        ui_->detailField->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        const QFontMetrics metrics(ui_->detailField->font());
        constexpr int kColumns = 64;
        int lines = 0;
        for (const QString& line : detail.split(QLatin1Char('\n')))
            lines += std::max<int>(1, static_cast<int>((line.size() + kColumns - 1) / kColumns));
        ui_->detailField->setMinimumWidth(metrics.horizontalAdvance(QLatin1Char('x')) * kColumns + 24);
        ui_->detailField->setFixedHeight(metrics.lineSpacing() * std::clamp(lines, 2, 7) +
                                         2 * ui_->detailField->frameWidth() + 10);
    }
    adjustSize();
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
