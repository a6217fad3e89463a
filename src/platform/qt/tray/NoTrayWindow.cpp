/*
 * Lists the next reminders in a small window, with one button that opens the tray menu and one
 * that opens the selected reminder. setReminders is the way in for data: it caps the list, stores
 * it in reminders_ and brings the rows of list_ into line, so row i always stands for
 * reminders_[i]. Activating a row and clicking Open both lead to openSelected, which hands the
 * reminder to the handler set from outside. With no reminders the list still holds one placeholder
 * row that has no entry in reminders_, so a row number must be checked against reminders_.size()
 * before it is used as an index.
 */
#include "platform/qt/tray/NoTrayWindow.h"

#include "platform/qt/system/QtTranslate.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace platform {

NoTrayWindow::NoTrayWindow(QMenu* menu, QWidget* parent)
    : QWidget(parent), iconLabel_(new QLabel(this)), list_(new QListWidget(this)),
      menuButton_(new QPushButton(qtrc("button", "&Menu"), this)),
      openButton_(new QPushButton(qtrc("button", "&Open"), this)) {
    setWindowTitle(QStringLiteral("Dorvane"));
    setObjectName(QStringLiteral("noTrayWindow"));
    // Qt does not count this window when it decides whether the last one has closed and the
    // program should end.
    setAttribute(Qt::WA_QuitOnClose, false);

    auto* heading = new QLabel(QStringLiteral("Dorvane"), this);
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.3);
    heading->setFont(headingFont);
    auto* top = new QHBoxLayout;
    top->addWidget(iconLabel_);
    top->addWidget(heading, 1);

    auto* listLabel = new QLabel(qtr("&Next reminders:"), this);
    listLabel->setBuddy(list_);
    list_->setObjectName(QStringLiteral("nextReminders"));
    list_->setAccessibleName(qtr("Next reminders"));
    list_->setWordWrap(true);
    list_->setSpacing(2);

    // TRANSLATORS: "AppIndicator and KStatusNotifierItem Support" is the name of a GNOME extension.
    auto* hint = new QLabel(qtr("This desktop has no system tray, so Dorvane shows this window "
                                "instead. A tray extension (on GNOME, \"AppIndicator and "
                                "KStatusNotifierItem Support\") gives Dorvane its icon in the "
                                "panel; the window then goes away by itself."),
                            this);
    hint->setObjectName(QStringLiteral("trayHint"));
    hint->setWordWrap(true);
    hint->setForegroundRole(QPalette::PlaceholderText);

    // The button does not take ownership of the menu: whoever passed it in must keep it alive
    // while it is set here.
    menuButton_->setMenu(menu);
    menuButton_->setToolTip(qtr("Every command of Dorvane's tray menu (F10)"));
    openButton_->setToolTip(qtr("Opens the selected reminder"));
    openButton_->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(menuButton_);
    buttons->addStretch(1);
    buttons->addWidget(openButton_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(listLabel);
    layout->addWidget(list_, 1);
    layout->addWidget(hint);
    layout->addLayout(buttons);

    // F10 and the Menu key open the menu as they open a window's menu bar elsewhere on the desktop.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_F10), QKeySequence(Qt::Key_Menu)}) {
        auto* shortcut = new QShortcut(key, this);
        connect(shortcut, &QShortcut::activated, menuButton_, &QPushButton::showMenu);
    }
    connect(list_, &QListWidget::itemActivated, this, [this] { openSelected(); });
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        // The placeholder is row 0 while reminders_ is empty, and 0 < 0 fails, so the button stays
        // disabled for it.
        openButton_->setEnabled(row >= 0 && static_cast<std::size_t>(row) < reminders_.size());
    });
    connect(openButton_, &QPushButton::clicked, this, [this] { openSelected(); });
    // Tab goes as the eye reads: the list, then the buttons from the left (Return in the list opens too).
    setTabOrder(list_, menuButton_);
    setTabOrder(menuButton_, openButton_);
    list_->setFocus();

    setMinimumSize(360, 300);
    // At least 440 by 380, and more where longer translations need it: a hint of 500 by 300 gives
    // 500 by 380.
    resize(sizeHint().expandedTo(QSize(440, 380)));
    // The list has no rows yet, so this call passes the early return in setReminders and adds the
    // placeholder.
    setReminders({});
}

void NoTrayWindow::setTrayIcon(const QIcon& icon) {
    setWindowIcon(icon);
    iconLabel_->setPixmap(icon.pixmap(48, 48));
}

void NoTrayWindow::setCountText(const QString& toolTip) {
    setToolTip(toolTip);
    iconLabel_->setToolTip(toolTip);
}

namespace {

QString rowText(const NoTrayReminder& r) {
    return r.when.isEmpty() ? r.title : r.title + QLatin1Char('\n') + r.when;
}

} // namespace

void NoTrayWindow::setReminders(const std::vector<NoTrayReminder>& reminders) {
    std::vector<NoTrayReminder> shown(
        reminders.begin(), reminders.begin() + std::min<std::size_t>(reminders.size(), kShownReminders));
    // The same reminders in the same order (a tick moved the countdowns): the rows change their texts
    // in place, so the selection and a screen reader's place stay where they were.
    const bool sameRows =
        !shown.empty() && shown.size() == reminders_.size() &&
        list_->count() == static_cast<int>(shown.size()) &&
        std::equal(shown.begin(), shown.end(), reminders_.begin(),
                   [](const auto& a, const auto& b) { return a.reminderUUID == b.reminderUUID; });
    // Only the UUIDs were compared, so a reminder with a new title also keeps its row and is
    // rewritten here.
    if (sameRows) {
        reminders_ = std::move(shown);
        for (std::size_t i = 0; i < reminders_.size(); ++i) {
            QListWidgetItem* item = list_->item(static_cast<int>(i));
            if (item->text() != rowText(reminders_[i]))
                item->setText(rowText(reminders_[i]));
            item->setToolTip(reminders_[i].when);
        }
        return;
    }
    // The placeholder is already up.
    if (shown.empty() && reminders_.empty() && list_->count() > 0)
        return;
    // The row number belongs to the old reminders_, so the UUID is read before the vector is
    // replaced and the list cleared. If row 2 was selected and its reminder now comes first, the
    // selection moves to row 0.
    const int row = list_->currentRow();
    const std::string selected = row >= 0 && static_cast<std::size_t>(row) < reminders_.size()
                                     ? reminders_[row].reminderUUID
                                     : std::string();
    reminders_ = std::move(shown);
    list_->clear();
    int again = -1;
    for (std::size_t i = 0; i < reminders_.size(); ++i) {
        auto* item = new QListWidgetItem(rowText(reminders_[i]), list_);
        item->setToolTip(reminders_[i].when);
        if (!selected.empty() && reminders_[i].reminderUUID == selected)
            again = static_cast<int>(i);
    }
    if (reminders_.empty()) {
        auto* none = new QListWidgetItem(qtr("No reminders"), list_);
        none->setFlags(Qt::NoItemFlags);
    } else {
        // When the selected reminder has left the list, or none was selected, the first row is
        // taken.
        list_->setCurrentRow(again >= 0 ? again : 0);
    }
    openButton_->setEnabled(!reminders_.empty());
}

void NoTrayWindow::openSelected() {
    const int row = list_->currentRow();
    if (row < 0 || static_cast<std::size_t>(row) >= reminders_.size() || !open_)
        return;
    // A copy: opening runs the editor's own loop, during which the list may be refilled.
    const NoTrayReminder chosen = reminders_[static_cast<std::size_t>(row)];
    open_(chosen);
}

void NoTrayWindow::closeEvent(QCloseEvent* event) {
    // Ignoring the event keeps the window from being hidden by the close; the owner removes it
    // with hide and deletion, which do not pass through here.
    event->ignore();
    showMinimized();
}

} // namespace platform
