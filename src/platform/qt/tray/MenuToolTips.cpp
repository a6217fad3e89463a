#include "platform/qt/tray/MenuToolTips.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QHelpEvent>
#include <QMenu>
#include <QPointer>
#include <QStyle>
#include <QTimer>

namespace platform {

namespace {

// The wait before a hovered row's tool tip, owned by its menu.
class HoverTimer : public QTimer {
public:
    explicit HoverTimer(QMenu& menu) : QTimer(&menu), menu_(menu) {
        setSingleShot(true);
        setInterval(menu.style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay, nullptr, &menu));
        connect(&menu, &QMenu::hovered, this, [this](QAction* action) {
            hovered_ = action;
            start();
        });
        connect(&menu, &QMenu::aboutToHide, this, &QTimer::stop);
        connect(this, &QTimer::timeout, this, [this] { show(); });
    }

private:
    void show() {
        QAction* action = hovered_.data();
        if (!action || !menu_.isVisible() || menu_.activeAction() != action)
            return;
        const QRect row = menu_.actionGeometry(action);
        const QPoint pointer = menu_.mapFromGlobal(QCursor::pos());
        // At the pointer when it is on the row; below the row when the keys reached it.
        const bool byPointer = row.contains(pointer);
        QHelpEvent event(QEvent::ToolTip, byPointer ? pointer : row.center(),
                         byPointer ? QCursor::pos() : menu_.mapToGlobal(row.bottomLeft()));
        QCoreApplication::sendEvent(&menu_, &event);
    }

    QMenu& menu_;
    QPointer<QAction> hovered_;
};

} // namespace

void showToolTipsOnHover(QMenu& menu) {
    new HoverTimer(menu);
}

} // namespace platform
