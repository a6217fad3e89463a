#pragma once

#include <QWidget>

class QCloseEvent;
class QLabel;
class QMenu;
class QPushButton;

namespace platform {

// Stands in for the tray where the desktop has none: a small window with the icon, the count and
// the whole status menu behind a button, so every command stays reachable.
class NoTrayWindow : public QWidget {
    Q_OBJECT
public:
    explicit NoTrayWindow(QMenu* menu, QWidget* parent = nullptr);

    void setTrayIcon(const QIcon& icon);
    void setCountText(const QString& toolTip);
    QPushButton* menuButton() const { return button_; }

protected:
    // Closing would leave no way back in but the hot keys: the window is minimised instead, and
    // "Quit Dorvane" in its menu ends the program.
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* iconLabel_;
    QPushButton* button_;
};

} // namespace platform
