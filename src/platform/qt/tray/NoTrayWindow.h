#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QCloseEvent;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;

namespace platform {

// One of the next reminders as the window lists it.
struct NoTrayReminder {
    QString title;
    QString when; // the countdown or the due date, as the menu shows it
    std::int64_t tag = -1;
    std::string reminderUUID;
};

// Stands in for the tray where the desktop has none: a small window with the icon, the next reminders
// and the whole status menu behind a button, so every command stays reachable, by keyboard too.
class NoTrayWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kShownReminders = 5;

    explicit NoTrayWindow(QMenu* menu, QWidget* parent = nullptr);

    void setTrayIcon(const QIcon& icon);
    void setCountText(const QString& toolTip);
    // The first kShownReminders are listed; the selection stays on the same reminder.
    void setReminders(const std::vector<NoTrayReminder>& reminders);
    void setOpenHandler(std::function<void(const NoTrayReminder&)> open) { open_ = std::move(open); }

    QPushButton* menuButton() const { return menuButton_; }
    QPushButton* openButton() const { return openButton_; }
    QListWidget* reminderList() const { return list_; }
    const std::vector<NoTrayReminder>& reminders() const { return reminders_; }

protected:
    // Closing would leave no way back in but the hot keys: the window is minimised instead, and
    // "Quit Dorvane" in its menu ends the program.
    void closeEvent(QCloseEvent* event) override;

private:
    void openSelected();

    QLabel* iconLabel_;
    QListWidget* list_;
    QPushButton* menuButton_;
    QPushButton* openButton_;
    std::vector<NoTrayReminder> reminders_;
    std::function<void(const NoTrayReminder&)> open_;
};

} // namespace platform
