#include "platform/qt/tray/NoTrayWindow.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

namespace platform {

NoTrayWindow::NoTrayWindow(QMenu* menu, QWidget* parent)
    : QWidget(parent), iconLabel_(new QLabel(this)),
      button_(new QPushButton(QStringLiteral("Dorvane"), this)) {
    setWindowTitle(QStringLiteral("Dorvane"));
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(iconLabel_);
    layout->addWidget(button_, 1);
    button_->setMenu(menu);
    setAttribute(Qt::WA_QuitOnClose, false);
}

void NoTrayWindow::setTrayIcon(const QIcon& icon) {
    setWindowIcon(icon);
    iconLabel_->setPixmap(icon.pixmap(32, 32));
}

void NoTrayWindow::setCountText(const QString& toolTip) {
    setToolTip(toolTip);
    button_->setToolTip(toolTip);
}

void NoTrayWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    showMinimized();
}

} // namespace platform
