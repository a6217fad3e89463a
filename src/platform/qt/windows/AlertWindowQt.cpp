#include "platform/qt/windows/AlertWindowQt.h"

#include "alerts/AlertWindowController.h"
#include "platform/qt/system/EntryGuard.h"
#include "platform/qt/system/QtTranslate.h"
#include "platform/qt/windows/AlertNotifier.h"
#include "platform/qt/windows/RichTextDocument.h"
#include "ui_AlertWindow.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>

namespace platform {

namespace {

// Screen readers announce a window with the alert role as it appears, reading its name and
// description; a plain dialog would only be named by its title.
QAccessibleInterface* alertWindowAccessible(const QString&, QObject* object) {
    if (auto* window = dynamic_cast<AlertWindowQt*>(object))
        return new QAccessibleWidget(window, QAccessible::AlertMessage);
    return nullptr;
}

} // namespace

AlertWindowQt::AlertWindowQt(alerts::AlertWindowController& controller, AlertNotifier* notifier)
    : QDialog(nullptr, Qt::Window | Qt::WindowStaysOnTopHint), controller_(controller),
      ui_(std::make_unique<Ui::AlertWindow>()), notifier_(notifier) {
    static const bool accessibleAsAlert = (QAccessible::installFactory(alertWindowAccessible), true);
    (void)accessibleAsAlert;
    ui_->setupUi(this);
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    ui_->deleteButton->hide();
    QFont dateFont = ui_->dateField->font(); // the system's font, emphasised: when it was due
    dateFont.setBold(true);
    ui_->dateField->setFont(dateFont);
    using C = alerts::AlertWindowController;
    connectButtons(this, controller_, "an alert window",
                   {{ui_->okButton, &C::OK},
                    {ui_->remindAgainButton, &C::remindAgain},
                    {ui_->deleteButton, &C::deleteReminder}});
    auto* snoozeMenu = new QMenu(ui_->snoozeButton);
    for (const alerts::SnoozeChoice& choice : alerts::kSnoozeChoices) {
        QAction* action = snoozeMenu->addAction(QString::fromStdString(i18n::translated(choice.title)));
        action->setObjectName(QStringLiteral("snooze%1").arg(int(choice.which)));
        // Queued: the menu closes and its own loop ends before the controller retires this window.
        connect(
            action, &QAction::triggered, this,
            [this, which = choice.which] { guarded("an alert window", [&] { controller_.snooze(which); }); },
            Qt::QueuedConnection);
    }
    ui_->snoozeButton->setMenu(snoozeMenu);
}

AlertWindowQt::~AlertWindowQt() {
    withdrawNotification();
}

void AlertWindowQt::fill(const alerts::AlertWindowContent& content) {
    content_ = content;
    ui_->reminderView->setPlainText(QString::fromStdString(content.reminderText));
    if (content.richText)
        setDocumentText(*ui_->reminderView->document(), *content.richText);
    ui_->dateField->setText(QString::fromStdString(content.dateText));
    ui_->emailBox->setChecked(content.emailBox);
    ui_->smsBox->setChecked(content.smsBox);
    ui_->remindAgainButton->setVisible(!content.rescheduled);
    ui_->snoozeButton->setVisible(!content.rescheduled);
    ui_->deleteButton->setVisible(content.rescheduled);
    ui_->resecheduledField->setVisible(content.rescheduled);
    const QString text = QString::fromStdString(content.reminderText);
    const QString firstLine = text.section(QLatin1Char('\n'), 0, 0);
    // TRANSLATORS: the title of an alert whose reminder has no text.
    setWindowTitle(firstLine.isEmpty() ? qtr("Reminder") : firstLine.left(80));
    setAccessibleName(text.trimmed().isEmpty() ? qtr("Reminder") : text.simplified());
    QString description = QString::fromStdString(content.dateText);
    if (content.rescheduled)
        description += QLatin1Char(' ') + ui_->resecheduledField->text();
    setAccessibleDescription(description.trimmed());
    ui_->reminderView->setAccessibleDescription(ui_->dateField->text());
}

void AlertWindowQt::open() {
    centreOnScreen();
    show();
    raise();
    askForAttention();
    ui_->okButton->setFocus();
    QAccessibleEvent shown(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&shown);
    postNotification();
}

void AlertWindowQt::orderOut() {
    hide();
}

void AlertWindowQt::showAndMakeKey() {
    show();
    raise();
    activateWindow();
}

void AlertWindowQt::orderFront() {
    show();
    raise();
}

void AlertWindowQt::close() {
    closing_ = true;
    withdrawNotification();
    hide();
}

bool AlertWindowQt::emailBoxState() const {
    return ui_->emailBox->isChecked();
}

bool AlertWindowQt::smsBoxState() const {
    return ui_->smsBox->isChecked();
}

void AlertWindowQt::closeEvent(QCloseEvent* event) {
    event->ignore(); // the controller decides: the window goes away through OK, as its button would
    if (!closing_)
        controller_.OK();
}

void AlertWindowQt::reject() {
    if (!closing_)
        controller_.OK();
}

void AlertWindowQt::centreOnScreen() {
    adjustSize();
    resize(size().expandedTo(QSize(480, 300)));
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen)
        move(screen->availableGeometry().center() - rect().center());
}

void AlertWindowQt::askForAttention() {
    // Wayland lets no window put itself in front: ask the compositor to draw the user's eye instead.
    activateWindow();
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        QApplication::alert(this);
}

// Its buttons act as the window's own, from the event loop rather than from inside the bus's dispatch:
// Remind Again opens the editor and its loop.
void AlertWindowQt::postNotification() {
    if (!notifier_ || notification_)
        return;
    AlertNotifier::Alert alert;
    alert.text = QString::fromStdString(content_.reminderText);
    alert.dateText = QString::fromStdString(content_.dateText);
    alert.offerRemindAgain = !content_.rescheduled;
    alert.show = [this](const QString& token) {
        QMetaObject::invokeMethod(
            this,
            [this, token] {
                // Qt's Wayland plugin hands this token to the compositor with the next activation, and
                // lets it go: the server's permission to bring the window to the front.
                if (!token.isEmpty() && QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
                    qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
                showAndMakeKey();
            },
            Qt::QueuedConnection);
    };
    alert.remindAgain = [this] {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!closing_)
                    controller_.remindAgain();
            },
            Qt::QueuedConnection);
    };
    notification_ = notifier_->post(std::move(alert));
}

void AlertWindowQt::withdrawNotification() {
    if (notifier_ && notification_)
        notifier_->withdraw(*notification_);
    notification_.reset();
}

} // namespace platform
