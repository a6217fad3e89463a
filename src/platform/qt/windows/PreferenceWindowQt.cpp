/*
 * Shows the preferences and passes what the user does on to the controller. Clicks go through
 * act(), which does nothing until bind() has supplied a controller and then calls one of its
 * methods under guarded(). The controller reads and fills the window by enum values, which lookup
 * methods turn into widgets. Setting boxes, choices and calendar rows does not call the controller
 * back, since the signals connected for them come from the user or are blocked meanwhile. The
 * welcome sheet and the calendar source dialog run in nested loops, so those calls return only
 * once they end.
 */
#include "platform/qt/windows/PreferenceWindowQt.h"

#include "platform/qt/system/EntryGuard.h"
#include "platform/qt/system/QtTranslate.h"
#include "platform/qt/system/TrayIcons.h"
#include "platform/qt/windows/CalendarSourceDialogQt.h"
#include "platform/qt/windows/EditorWindowsQtDates.h"
#include "platform/qt/windows/ModalLoop.h"
#include "platform/qt/windows/TabBarAccessible.h"
#include "platform/qt/windows/WelcomeSheetQt.h"
#include "platform/services/Log.h"
#include "preferences/PreferenceWindowController.h"
#include "ui_PreferenceWindowCalendar.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <exception>

namespace platform {

namespace {

using preferences::Box;
using preferences::Choice;
using preferences::Field;
using C = preferences::PreferenceWindowController;

// 11323 days of 86400 seconds, the distance between the two epochs.
constexpr qint64 kUnixSecondsAt2001 = 978307200;

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

// The order matters: setupUi() makes the widgets the rest refers to, and the two build methods
// make the buttons and lists that connectActions() connects.
PreferenceWindowQt::PreferenceWindowQt(services::Log& log)
    : QDialog(nullptr), log_(log), ui_(std::make_unique<Ui::PreferenceWindowCalendar>()) {
    ui_->setupUi(this);
    welcome_ = std::make_unique<WelcomeSheetQt>(this);
    // Closing the sheet goes to the controller, the same way as its close button.
    welcome_->onClose = [this] { act(&C::endWelcomeWindow); };

    rateGroup_ = new QButtonGroup(this);
    // The group's size before each insertion serves as the id, so the buttons get 0, 1 and 2.
    // selected() and select() use these ids as the choice's index.
    for (QAbstractButton* b : {ui_->rate0, ui_->rate1, ui_->rate2})
        rateGroup_->addButton(b, rateGroup_->buttons().size());
    contentGroup_ = new QButtonGroup(this);
    contentGroup_->addButton(ui_->content0, 0);
    contentGroup_->addButton(ui_->content1, 1);
    iconGroup_ = new QButtonGroup(this);
    // These ids run from 1 to 4, unlike the other groups, which start at 0. The first picture is
    // ":/clock" without a number, the second ":/clock2".
    int tag = 1;
    for (QRadioButton* b : {ui_->clockIcon1, ui_->clockIcon2, ui_->clockIcon3, ui_->clockIcon4}) {
        b->setIcon(QIcon(tag == 1 ? QStringLiteral(":/clock") : QStringLiteral(":/clock%1").arg(tag)));
        iconGroup_->addButton(b, tag++);
    }
    // Five characters hold the highest port, 65535. The hint only steers on-screen keyboards and
    // input methods; it does not check what is typed.
    ui_->serverPortField->setMaxLength(5);
    ui_->serverPortField->setInputMethodHints(Qt::ImhDigitsOnly);
    for (QLineEdit* f : {ui_->daysField, ui_->hoursField, ui_->minutesField}) {
        f->setInputMethodHints(Qt::ImhDigitsOnly);
        // Room for five digits plus 16 pixels for the frame and margins.
        f->setMaximumWidth(f->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 16);
    }
    // Return in an editable box would otherwise add the typed text to the list of carriers.
    ui_->phoneBox->setInsertPolicy(QComboBox::NoInsert);
    // The inner line edit takes the focus, so it needs the name as well as the box around it.
    ui_->phoneBox->lineEdit()->setAccessibleName(ui_->phoneBox->accessibleName());
    // A preview of the editor's field, so in the user's date format.
    ui_->previewField->setLocale(editorLocale());
    ui_->previewField->setDisplayFormat(editorDateTimeFormat());
    ui_->previewClock->setLocale(editorLocale());
    ui_->previewClock->setDisplayFormat(editorTimeFormat());
    ui_->eventsTable->setColumnCount(2);
    ui_->eventsTable->setHorizontalHeaderLabels({qtrc("column", "Event"), qtrc("column", "Starts")});
    ui_->eventsTable->horizontalHeader()->setStretchLastSection(true);
    buildCalendarTab();
    buildSyncTab();
    addTabSwitchKeys();
    followTabBarFocus(*ui_->theView->tabBar());
    connectActions();
}

// Defined here because the Ui class is complete only in this source file.
PreferenceWindowQt::~PreferenceWindowQt() = default;

// Runs once, from the constructor, when no controller is bound yet; the handlers therefore look at
// controller_ when they fire, not when they are connected.
void PreferenceWindowQt::connectActions() {
    // clicked, unlike toggled, is not sent by setChecked(), so setOn() can fill a box without
    // starting its action.
    const auto onClick = [this](QAbstractButton* button, void (C::*action)()) {
        connect(button, &QAbstractButton::clicked, this, [this, action] { act(action); });
    };
    // A tab change in a hidden window is skipped here; show() makes up for it if the mail server
    // tab is the current one when the window appears.
    connect(ui_->theView, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == static_cast<int>(preferences::Tab::mailServer) && isVisible())
            act(&C::mailServerTabShown);
    });
    onClick(ui_->okButton, &C::savePrefs);
    onClick(ui_->applyButton, &C::applyPrefs);
    onClick(ui_->cancelButton, &C::cancel);
    onClick(ui_->meButton, &C::setRecipientToMe);
    onClick(ui_->sendTestMailButton, &C::sendTestMail);
    onClick(ui_->sendTestSMSButton, &C::sendTestSMS);
    onClick(ui_->sendEmailBox, &C::sendEmailChanged);
    onClick(ui_->sendSMSBox, &C::sendSMSChanged);
    onClick(ui_->loginItemBox, &C::loginItem);
    onClick(ui_->datePicker, &C::changePicker);
    onClick(ui_->browseButton, &C::browse);
    onClick(ui_->pickSoundRandomlyBox, &C::pickSoundRandomlyChanged);
    onClick(ui_->importEventsBox, &C::importEventsChanged);
    onClick(ui_->importEventsButton, &C::importCalendarEvents);
    onClick(addSource_, &C::addCalendarSource);
    onClick(removeSource_, &C::removeCalendarSource);
    onClick(editSource_, &C::editCalendarSource);
    // Passes the new state along, which act() cannot do, as it calls methods without arguments.
    connect(desktopCalendars_, &QCheckBox::clicked, this, [this](bool on) {
        if (controller_)
            guarded(log_, "the preferences window", [this, on] { controller_->desktopCalendarsChanged(on); });
    });
    // itemChanged also comes from changes made by code, so setCalendarRows() blocks the list's
    // signals while it fills the rows. What gets here is the user's tick.
    connect(calendarsList_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (!controller_)
            return;
        // An exception must not travel through Qt's event loop, so it ends here as a line in the
        // log.
        try {
            controller_->calendarReadChanged(item->data(Qt::UserRole).toString().toStdString(),
                                             item->checkState() == Qt::Checked);
        } catch (const std::exception& e) {
            log_.line(e.what());
        }
    });
    // Changing and removing work on the selected source and are available only while there is one.
    connect(sourcesList_, &QTreeWidget::itemSelectionChanged, this, [this] {
        removeSource_->setEnabled(!sourcesList_->selectedItems().isEmpty());
        editSource_->setEnabled(!sourcesList_->selectedItems().isEmpty());
    });
    onClick(ui_->useiCloudSwitch, &C::useiCloudSwitchChanged);
    onClick(sync_.browse, &C::browseSyncFolder);
    // idClicked comes from the user's click only, so select() can set the store without reporting
    // a change.
    connect(syncStoreGroup_, &QButtonGroup::idClicked, this, [this] { act(&C::syncStoreChanged); });
    onClick(importMac_, &C::importMacPreferences);
    onClick(ui_->welcomeButton, &C::showWelcomeWindow);
    onClick(ui_->websiteButton, &C::goToWebsite);
    onClick(ui_->addToMenuButton, &C::addToMenu);
    onClick(ui_->deleteButton, &C::deleteItem);
    onClick(ui_->moveUpButton, &C::moveUp);
    onClick(ui_->moveDownButton, &C::moveDown);
    onClick(ui_->defaultOrderButton, &C::defaultOrder);
    onClick(welcome_->showAtLoginBox(), &C::showAtLoginChanged);
    onClick(welcome_->closeButton(), &C::endWelcomeWindow);
    onClick(welcome_->websiteButton(), &C::endWelcomeWindowVisitWebsite);
    connect(rateGroup_, &QButtonGroup::idClicked, this, [this] { act(&C::beatChanged); });
    connect(contentGroup_, &QButtonGroup::idClicked, this, [this] { act(&C::contentTypeChanged); });
    connect(ui_->reminderSoundPopUpButton, &QComboBox::activated, this,
            [this] { act(&C::reminderSoundPopUpAction); });
    // Return in the interval fields adds the interval rather than saving the window.
    for (QLineEdit* f : {ui_->daysField, ui_->hoursField, ui_->minutesField})
        connect(f, &QLineEdit::returnPressed, this, [this] { act(&C::addToMenu); });
}

// The common way from a widget to the controller. Before bind() it does nothing, which lets
// signals during construction pass without harm.
void PreferenceWindowQt::act(void (preferences::PreferenceWindowController::*action)()) {
    if (!controller_)
        return;
    guarded(log_, "the preferences window", [this, action] { (controller_->*action)(); });
}

// Keeps a plain pointer and takes no ownership, so the controller has to stay alive while the
// window can still send it actions.
void PreferenceWindowQt::bind(preferences::PreferenceWindowController& controller) {
    controller_ = &controller;
}

void PreferenceWindowQt::show() {
    // Size and place are set at the first showing only; later ones leave the window where the user
    // put it.
    if (!std::exchange(placed_, true)) {
        adjustSize();
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            // A window 900 high on a screen with 800 available is cut to 800. This comes before
            // the centring, which uses the resulting size.
            resize(size().boundedTo(area.size()));
            move(area.center() - rect().center());
        }
    }
    QDialog::show();
    raise();
    // Showing the window sends no tab change, so a mail server tab that is already current is
    // reported here.
    if (ui_->theView->currentIndex() == static_cast<int>(preferences::Tab::mailServer))
        act(&C::mailServerTabShown);
    activateWindow();
    // Wayland does not let a program raise itself, so the window asks for attention there.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        QApplication::alert(this);
}

void PreferenceWindowQt::hide() {
    QDialog::hide();
}

bool PreferenceWindowQt::isShown() const {
    return isVisible();
}

void PreferenceWindowQt::selectTab(preferences::Tab tab) {
    ui_->theView->setCurrentIndex(static_cast<int>(tab));
}

// Finds the line edit behind a field. The version and the mail test status are labels, so they
// give null here, and text() and setText() deal with them before they ask.
QLineEdit* PreferenceWindowQt::lineEdit(Field field) const {
    switch (field) {
    case Field::email:
        return ui_->emailField;
    case Field::phone:
        return ui_->phoneField;
    case Field::phoneBox:
        // The editor inside the combo box, which holds what the user typed as well as a picked
        // carrier.
        return ui_->phoneBox->lineEdit();
    case Field::emailAddress:
        return ui_->emailAddressField;
    case Field::smtpServerName:
        return ui_->smtpServerNameField;
    case Field::serverPort:
        return ui_->serverPortField;
    case Field::username:
        return ui_->username;
    case Field::password:
        return ui_->password;
    case Field::taskPath:
        return ui_->taskPathField;
    case Field::days:
        return ui_->daysField;
    case Field::hours:
        return ui_->hoursField;
    case Field::minutes:
        return ui_->minutesField;
    case Field::versionInfo:
        return nullptr;
    // The sync fields come from buildSyncTab(), not from the interface file, and are null until it
    // has run.
    case Field::syncFolder:
        return sync_.folder;
    case Field::syncWebDAVAddress:
        return sync_.address;
    case Field::syncWebDAVUser:
        return sync_.user;
    case Field::syncWebDAVPassword:
        return sync_.password;
    case Field::caFile:
        return ui_->caFileField;
    case Field::mailTestStatus:
        return nullptr;
    }
    return nullptr;
}

std::string PreferenceWindowQt::text(Field field) const {
    if (field == Field::versionInfo)
        return ui_->m_versionInfoField->text().toStdString();
    if (field == Field::mailTestStatus)
        return ui_->mailTestStatus->text().toStdString();
    // A field with neither a label nor a line edit reads as empty text.
    QLineEdit* edit = lineEdit(field);
    return edit ? edit->text().toStdString() : std::string();
}

void PreferenceWindowQt::setText(Field field, const std::string& text) {
    if (field == Field::versionInfo) {
        ui_->m_versionInfoField->setText(qs(text));
        return;
    }
    // Both test buttons stay off as long as the status has text; only setting it to empty text
    // brings them back.
    if (field == Field::mailTestStatus) {
        ui_->mailTestStatus->setText(qs(text));
        // Pressed again while a test is on its way, a test would only queue behind itself.
        ui_->sendTestMailButton->setEnabled(text.empty());
        ui_->sendTestSMSButton->setEnabled(text.empty());
        return;
    }
    if (QLineEdit* edit = lineEdit(field))
        edit->setText(qs(text));
}

// A new Box value needs a case here: isOn(), setOn() and setEnabled() use the result without
// checking it for null.
QCheckBox* PreferenceWindowQt::box(Box box) const {
    switch (box) {
    case Box::sendEmail:
        return ui_->sendEmailBox;
    case Box::sendSMS:
        return ui_->sendSMSBox;
    case Box::noReminder:
        return ui_->noReminderCheckBox;
    case Box::loginItem:
        return ui_->loginItemBox;
    case Box::ssl:
        return ui_->sslCheckBox;
    case Box::useHotKeys:
        return ui_->useHotKeysBox;
    case Box::useCountdown:
        return ui_->useCountdown;
    case Box::useAbsolute:
        return ui_->useAbsolute;
    case Box::datePicker:
        return ui_->datePicker;
    case Box::useDefaultTask:
        return ui_->useDefaultTaskBox;
    case Box::pickSoundRandomly:
        return ui_->pickSoundRandomlyBox;
    case Box::importEvents:
        return ui_->importEventsBox;
    case Box::useSync:
        return ui_->useiCloudSwitch;
    case Box::showAtLogin:
        // The one box that lives on the welcome sheet and not in this window.
        return welcome_->showAtLoginBox();
    case Box::alertNotifications:
        return ui_->alertNotificationsBox;
    case Box::wakeForReminders:
        return ui_->wakeForRemindersBox;
    }
    return nullptr;
}

bool PreferenceWindowQt::isOn(Box b) const {
    return box(b)->isChecked();
}

// Sends toggled but not clicked, so the action connected to the box does not run.
void PreferenceWindowQt::setOn(Box b, bool on) {
    box(b)->setChecked(on);
}

void PreferenceWindowQt::setEnabled(Box b, bool enabled) {
    box(b)->setEnabled(enabled);
}

// Only the wake box has a label for a reason; the call does nothing for the others.
void PreferenceWindowQt::setUnavailableReason(Box b, const std::string& reason) {
    if (b != Box::wakeForReminders)
        return;
    // Under the box's text, past its indicator.
    QStyle* style = ui_->wakeForRemindersBox->style();
    // Indents the label by the width of the check mark and its gap, so that it lines up with the
    // box's text in any style.
    ui_->wakeUnavailableLabel->setContentsMargins(style->pixelMetric(QStyle::PM_IndicatorWidth) +
                                                      style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing),
                                                  0, 0, 0);
    ui_->wakeUnavailableLabel->setText(qs(reason));
    // An empty reason hides the label, and the box goes back to its usual description below.
    ui_->wakeUnavailableLabel->setVisible(!reason.empty());
    // Read with the box, which a reader reaches while the label is skipped.
    ui_->wakeForRemindersBox->setAccessibleDescription(
        reason.empty() ? qtr("A sleeping computer wakes when the next reminder is due, so that it "
                             "fires on time")
                       : qs(reason));
}

// Null means that the choice is a group of radio buttons. select(), selected() and selectedTitle()
// then turn to buttonGroup(), so a new choice has to be listed in one of the two.
QComboBox* PreferenceWindowQt::comboBox(Choice choice) const {
    switch (choice) {
    case Choice::authentication:
        return ui_->authPopup;
    case Choice::defaultTask:
        return ui_->taskMenuPopup;
    case Choice::sound:
        return ui_->reminderSoundPopUpButton;
    case Choice::connection:
        return ui_->connectionPopup;
    default:
        return nullptr;
    }
}

// The counterpart of comboBox(). Its callers use the result unchecked, after comboBox() has given
// null for the same choice.
QButtonGroup* PreferenceWindowQt::buttonGroup(Choice choice) const {
    switch (choice) {
    case Choice::rate:
        return rateGroup_;
    case Choice::contentType:
        return contentGroup_;
    case Choice::clockOption:
        return iconGroup_;
    case Choice::syncStore:
        return syncStoreGroup_;
    default:
        return nullptr;
    }
}

// Both kinds give -1 when nothing is chosen. For the clock icons the result is 1 to 4, as those
// are the ids the constructor gave them.
int PreferenceWindowQt::selected(Choice choice) const {
    if (QComboBox* combo = comboBox(choice))
        return combo->currentIndex();
    return buttonGroup(choice)->checkedId();
}

void PreferenceWindowQt::select(Choice choice, int index) {
    if (QComboBox* combo = comboBox(choice)) {
        // Qt marks a separator through this role. A stored position that falls on one, or outside
        // the list, must not appear as the current item.
        const bool selectable = index >= 0 && index < combo->count() &&
                                !combo->itemData(index, Qt::AccessibleDescriptionRole)
                                     .toString()
                                     .contains(QLatin1String("separator"));
        // An index of -1 leaves the box with nothing chosen.
        combo->setCurrentIndex(selectable ? index : -1);
        return;
    }
    QButtonGroup* group = buttonGroup(choice);
    if (QAbstractButton* button = group->button(index)) {
        button->setChecked(true);
        return;
    }
    // A position the group does not have: none is shown chosen.
    group->setExclusive(false);
    for (QAbstractButton* b : group->buttons())
        b->setChecked(false);
    group->setExclusive(true);
}

// Replaces the titles of a combo box. The old selection is lost, so select() has to follow.
void PreferenceWindowQt::setItems(Choice choice, const std::vector<std::string>& titles) {
    QComboBox* combo = comboBox(choice);
    if (!combo)
        return; // the radio groups are labelled in the interface file, with their mnemonics
    // Clearing and adding move the current index; the blocker keeps those steps from being
    // signalled as changes.
    const QSignalBlocker blocker(combo);
    combo->clear();
    for (const std::string& title : titles) {
        // An empty title becomes a separator that takes up a position of its own: with "A", "" and
        // "B", the last stays at index 2.
        if (title.empty())
            combo->insertSeparator(combo->count()); // keeps the later items at their stored positions
        else
            combo->addItem(qs(title));
    }
}

// The mnemonic marker is taken out of a radio button's text, so "A sync &folder" comes back as "A
// sync folder". With no button checked the title is empty.
std::string PreferenceWindowQt::selectedTitle(Choice choice) const {
    if (QComboBox* combo = comboBox(choice))
        return combo->currentText().toStdString();
    QAbstractButton* button = buttonGroup(choice)->checkedButton();
    return button ? button->text().remove(QLatin1Char('&')).toStdString() : std::string();
}

void PreferenceWindowQt::setCarriers(const std::vector<std::string>& carriers) {
    // Clearing the box empties its text and the first new item would fill it, so what the user
    // typed is put aside and restored at the end.
    const QString typed = ui_->phoneBox->currentText();
    ui_->phoneBox->clear();
    for (const std::string& carrier : carriers)
        ui_->phoneBox->addItem(qs(carrier));
    ui_->phoneBox->setCurrentText(typed);
}

// Takes seconds since 2001 and drops the fraction: 0.9 shows the same second as 0. The calendar,
// the clock and the single field are all filled, whichever of the two pages is shown, so switching
// needs no other data.
void PreferenceWindowQt::setDatePreview(bool calendarAndClock, double date) {
    const QDateTime shown =
        QDateTime::fromSecsSinceEpoch(kUnixSecondsAt2001 + static_cast<qint64>(date)).toLocalTime();
    ui_->previewCalendar->setSelectedDate(shown.date());
    ui_->previewClock->setTime(shown.time());
    ui_->previewField->setDateTime(shown);
    ui_->dpicker->setCurrentIndex(calendarAndClock ? 0 : 1);
}

// Rebuilding the list drops the selection; selectQuickRemindRow() sets it again.
void PreferenceWindowQt::setQuickRemindItems(const std::vector<std::string>& items) {
    ui_->reminderMenuTable->clear();
    for (const std::string& item : items)
        ui_->reminderMenuTable->addItem(qs(item));
}

int PreferenceWindowQt::selectedQuickRemindRow() const {
    // Asks for the selection and not for the current row, because clearing the selection can leave
    // a current row behind.
    const auto chosen = ui_->reminderMenuTable->selectedItems();
    return chosen.isEmpty() ? -1 : ui_->reminderMenuTable->row(chosen.front());
}

void PreferenceWindowQt::selectQuickRemindRow(int row) {
    // A row outside the list, such as -1, means that nothing is to be selected.
    if (row < 0 || row >= ui_->reminderMenuTable->count()) {
        ui_->reminderMenuTable->clearSelection();
        return;
    }
    ui_->reminderMenuTable->setCurrentRow(row);
}

void PreferenceWindowQt::setSyncTexts(const std::string& status, const std::string& availability) {
    ui_->iCloudStatusTextView->setText(qs(status));
    ui_->useiCloudLabel->setText(qs(availability));
}

void PreferenceWindowQt::setSyncPicture(const std::string& resource) {
    const int side = ui_->iCloudStatusImageView->width();
    const qreal ratio = devicePixelRatioF();
    // Drawn in device pixels: a side of 32 at a ratio of 2 gives a 64-pixel picture. The ratio set
    // on the image next makes it take up 32 again, but sharp.
    QImage image = syncPicture(resource, static_cast<int>(side * ratio));
    image.setDevicePixelRatio(ratio);
    ui_->iCloudStatusImageView->setPixmap(QPixmap::fromImage(image));
    // The picture's meaning in words, for a screen reader.
    ui_->iCloudStatusImageView->setAccessibleDescription(syncPictureDescription(resource));
}

// Only the fields of the store in use can be edited; the texts of the other one stay in place.
void PreferenceWindowQt::showSyncStore(preferences::PreferenceSync::StoreKind kind) {
    const bool folder = kind == preferences::PreferenceSync::StoreKind::folder;
    for (QWidget* w : std::initializer_list<QWidget*>{sync_.folder, sync_.browse})
        w->setEnabled(folder);
    for (QWidget* w : std::initializer_list<QWidget*>{sync_.address, sync_.user, sync_.password})
        w->setEnabled(!folder);
}

// Adds the choice of store above what the interface file puts on the Sync tab, then the import
// button on the General tab. The constructor calls it once, before connectActions().
void PreferenceWindowQt::buildSyncTab() {
    // The cast is not checked at run time, so syncLayout has to remain a vertical layout in the
    // interface file.
    auto* layout = static_cast<QVBoxLayout*>(ui_->syncLayout);
    auto* group = new QGroupBox(qtr("Where to keep the reminders"), ui_->syncTab);
    auto* form = new QGridLayout(group);
    syncStoreGroup_ = new QButtonGroup(this);
    sync_.folderChoice = new QRadioButton(qtr("A sync &folder"), group);
    sync_.webdavChoice = new QRadioButton(qtr("A &WebDAV server"), group);
    // The ids 0 and 1 are what select() and selected() use for the sync store.
    syncStoreGroup_->addButton(sync_.folderChoice, 0);
    syncStoreGroup_->addButton(sync_.webdavChoice, 1);
    sync_.folderChoice->setAccessibleName(qtr("Keep the reminders in a sync folder"));
    sync_.webdavChoice->setAccessibleName(qtr("Keep the reminders on a WebDAV server"));

    sync_.folder = new QLineEdit(group);
    sync_.folder->setAccessibleName(qtr("Sync folder"));
    sync_.folder->setPlaceholderText(QStringLiteral("/home/me/Sync/Dorvane"));
    sync_.browse = new QPushButton(qtrc("button", "&Browse…"), group);
    sync_.browse->setAccessibleDescription(qtr("Choose the sync folder"));
    // A push button in a QDialog is auto-default unless told otherwise, and Return could then
    // press it in place of the window's default button.
    sync_.browse->setAutoDefault(false);
    auto* folderHint =
        new QLabel(qtr("A folder that Syncthing, the Nextcloud client or a network drive keeps the same on "
                       "each computer."),
                   group);
    folderHint->setWordWrap(true);

    sync_.address = new QLineEdit(group);
    sync_.address->setAccessibleName(qtr("WebDAV server address"));
    sync_.address->setPlaceholderText(QStringLiteral("https://cloud.example.org/remote.php/dav/files/me/"));
    sync_.address->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase);
    sync_.user = new QLineEdit(group);
    sync_.user->setAccessibleName(qtr("WebDAV user name"));
    sync_.user->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    sync_.password = new QLineEdit(group);
    sync_.password->setAccessibleName(qtr("WebDAV password"));
    sync_.password->setEchoMode(QLineEdit::Password);
    sync_.password->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);

    // The buddy makes the letter marked in the label move the focus to its field.
    const auto label = [group](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, group);
        l->setBuddy(buddy);
        return l;
    };
    // The width of a radio button's circle and gap, so that the rows below start under its text.
    const int indent = style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth) +
                       style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing);
    form->setColumnMinimumWidth(0, indent);
    // The grid has four columns: the indent, the labels, the fields and the Browse button. The
    // radio buttons span all four, and fields without a button take the last two.
    form->addWidget(sync_.folderChoice, 0, 0, 1, 4);
    form->addWidget(label(qtr("Fo&lder:"), sync_.folder), 1, 1);
    form->addWidget(sync_.folder, 1, 2);
    form->addWidget(sync_.browse, 1, 3);
    form->addWidget(folderHint, 2, 2, 1, 2);
    form->addWidget(sync_.webdavChoice, 3, 0, 1, 4);
    form->addWidget(label(qtr("A&ddress:"), sync_.address), 4, 1);
    form->addWidget(sync_.address, 4, 2, 1, 2);
    form->addWidget(label(qtr("&User name:"), sync_.user), 5, 1);
    form->addWidget(sync_.user, 5, 2, 1, 2);
    form->addWidget(label(qtr("&Password:"), sync_.password), 6, 1);
    form->addWidget(sync_.password, 6, 2, 1, 2);
    // Extra width goes to the fields alone.
    form->setColumnStretch(2, 1);
    layout->insertWidget(0, group);
    layout->insertSpacing(1, fontMetrics().height() / 2);

    ui_->iCloudStatusImageView->setAccessibleName(qtr("Sync state"));
    // setSyncPicture() takes the width from here, so the size has to be fixed before a picture is
    // set.
    ui_->iCloudStatusImageView->setFixedSize(32, 32);
    ui_->syncStatusRow->setStretch(1, 1);
    // Each call places its second widget right after its first, so the chain has to be built in
    // the order of the rows.
    QWidget::setTabOrder(ui_->theView, sync_.folderChoice);
    QWidget::setTabOrder(sync_.folderChoice, sync_.folder);
    QWidget::setTabOrder(sync_.folder, sync_.browse);
    QWidget::setTabOrder(sync_.browse, sync_.webdavChoice);
    QWidget::setTabOrder(sync_.webdavChoice, sync_.address);
    QWidget::setTabOrder(sync_.address, sync_.user);
    QWidget::setTabOrder(sync_.user, sync_.password);
    QWidget::setTabOrder(sync_.password, ui_->useiCloudSwitch);

    // The General tab: the settings of Dorvane on a Mac, brought over.
    auto* general = static_cast<QVBoxLayout*>(ui_->generalLayout);
    auto* importRow = new QHBoxLayout;
    importMac_ = new QPushButton(qtr("Im&port Mac Preferences…"), ui_->generalTab);
    importMac_->setObjectName(QStringLiteral("importMacButton"));
    importMac_->setAutoDefault(false);
    importMac_->setAccessibleName(qtr("Import Mac Preferences"));
    importMac_->setAccessibleDescription(
        qtr("Bring the reminders and settings over from Dorvane's preferences file of a Mac"));
    importRow->addWidget(importMac_);
    importRow->addStretch(1);
    // The position is looked up, so the button stays below the welcome row if the interface file
    // gains rows above it.
    general->insertLayout(general->indexOf(ui_->welcomeRow) + 1, importRow);
    QWidget::setTabOrder(ui_->websiteButton, importMac_);
}

// Returns only when endWelcomeSheet() has ended the loop.
void PreferenceWindowQt::runWelcomeSheet() {
    // A second run inside the first would overwrite the loop's pointer, and quit() could then no
    // longer end the outer one.
    if (welcomeLoop_.running())
        return;
    // Modal on this window only, as a sheet is: the tray menu and the editor stay usable meanwhile.
    welcome_->setWindowModality(Qt::WindowModal);
    welcomeLoop_.run(*welcome_);
}

// Quitting only tells the loop to end; runWelcomeSheet() returns once control is back in that
// loop. Without a run in progress, quit() does nothing.
void PreferenceWindowQt::endWelcomeSheet() {
    welcome_->hide();
    welcomeLoop_.quit();
}

// The tab widget turns its pages with Ctrl+Tab only while the focus is inside it; from the OK and Cancel
// buttons too, as in other desktop programs, the keys belong to the whole window.
void PreferenceWindowQt::addTabSwitchKeys() {
    const auto turn = [this](int step) {
        const int count = ui_->theView->count();
        // Wraps around at both ends. Adding the count keeps the remainder from going negative:
        // with five pages, going back from 0 gives (0 - 1 + 5) % 5 = 4.
        ui_->theView->setCurrentIndex((ui_->theView->currentIndex() + step + count) % count);
    };
    // Joins the platform's own keys for the action with the fixed ones, and leaves out those it
    // already has.
    const auto bind = [this, turn](QKeySequence::StandardKey standard,
                                   std::initializer_list<QKeySequence> more, int step) {
        QList<QKeySequence> keys = QKeySequence::keyBindings(standard);
        for (const QKeySequence& key : more)
            if (!keys.contains(key))
                keys << key;
        auto* shortcut = new QShortcut(this);
        shortcut->setKeys(keys);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [turn, step] { turn(step); });
    };
    bind(QKeySequence::NextChild,
         {QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)}, 1);
    // With Shift held, Qt can report the Tab key as Backtab, so both forms are listed.
    bind(QKeySequence::PreviousChild,
         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
          QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), QKeySequence(Qt::CTRL | Qt::Key_PageUp)},
         -1);
}

// Adds the source and calendar lists to the interface file's Calendar tab. The constructor calls
// it once, before connectActions() uses the widgets made here.
void PreferenceWindowQt::buildCalendarTab() {
    auto* layout = static_cast<QVBoxLayout*>(ui_->calendarLayout);
    // The events are for reading only: no editing and no selection.
    ui_->eventsTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui_->eventsTable->setSelectionMode(QAbstractItemView::NoSelection);
    ui_->eventsTable->verticalHeader()->hide();
    // Inserting at the table's own position moves the table down and leaves the label right above
    // it.
    int at = layout->indexOf(ui_->eventsTable);
    auto* eventsLabel = new QLabel(qtr("This week's &events:"), ui_->calendarTab);
    eventsLabel->setBuddy(ui_->eventsTable);
    layout->insertWidget(at, eventsLabel);

    // Starts just below the import box; at++ then puts each widget beneath the one before.
    at = layout->indexOf(ui_->importEventsBox) + 1;
    auto* sourcesLabel = new QLabel(qtr("&Sources:"), ui_->calendarTab);
    sourcesList_ = new QTreeWidget(ui_->calendarTab);
    sourcesList_->setObjectName(QStringLiteral("sourcesList"));
    sourcesList_->setColumnCount(2);
    sourcesList_->setHeaderLabels({qtrc("column", "Source"), qtrc("column", "Status")});
    sourcesList_->setRootIsDecorated(false);
    sourcesList_->setAccessibleName(qtr("Calendar sources"));
    // About seven lines of text high, so that the list scrolls and leaves room for the rest of the
    // tab.
    sourcesList_->setMaximumHeight(sourcesList_->fontMetrics().height() * 7);
    sourcesList_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    sourcesLabel->setBuddy(sourcesList_);
    auto* sourceButtons = new QHBoxLayout;
    addSource_ = new QPushButton(qtrc("button", "A&dd…"), ui_->calendarTab);
    editSource_ = new QPushButton(qtrc("button", "C&hange…"), ui_->calendarTab);
    removeSource_ = new QPushButton(qtrc("button", "&Remove"), ui_->calendarTab);
    addSource_->setObjectName(QStringLiteral("addSourceButton"));
    removeSource_->setObjectName(QStringLiteral("removeSourceButton"));
    addSource_->setAccessibleName(qtr("Add a calendar source"));
    editSource_->setAccessibleName(qtr("Change the calendar source"));
    removeSource_->setAccessibleName(qtr("Remove the calendar source"));
    // Not auto-default, so that Return keeps pressing the window's default button.
    for (QPushButton* b : {addSource_, editSource_, removeSource_}) {
        b->setAutoDefault(false);
        sourceButtons->addWidget(b);
    }
    // Nothing is selected yet; the selection handler turns these two buttons on.
    removeSource_->setEnabled(false);
    editSource_->setEnabled(false);
    desktopCalendars_ =
        new QCheckBox(qtr("Read GNOME's calendars (evol&ution-data-server)"), ui_->calendarTab);
    sourceButtons->addStretch(1);
    auto* calendarsLabel = new QLabel(qtr("Ca&lendars Dorvane reads:"), ui_->calendarTab);
    calendarsList_ = new QListWidget(ui_->calendarTab);
    calendarsList_->setObjectName(QStringLiteral("calendarsList"));
    calendarsList_->setAccessibleName(qtr("Calendars"));
    calendarsList_->setMaximumHeight(calendarsList_->fontMetrics().height() * 7);
    calendarsLabel->setBuddy(calendarsList_);
    layout->insertWidget(at++, sourcesLabel);
    layout->insertWidget(at++, sourcesList_);
    layout->insertLayout(at++, sourceButtons);
    layout->insertWidget(at++, desktopCalendars_);
    layout->insertWidget(at++, calendarsLabel);
    layout->insertWidget(at++, calendarsList_);
    // Added after the interface file's controls, they take their places in the Tab order as on screen.
    QWidget::setTabOrder(ui_->importEventsBox, sourcesList_);
    QWidget::setTabOrder(sourcesList_, addSource_);
    QWidget::setTabOrder(addSource_, editSource_);
    QWidget::setTabOrder(editSource_, removeSource_);
    QWidget::setTabOrder(removeSource_, desktopCalendars_);
    QWidget::setTabOrder(desktopCalendars_, calendarsList_);
    QWidget::setTabOrder(calendarsList_, ui_->eventsTable);
    // One dialog serves both adding and changing a source, so each use has to clear it or fill it
    // anew.
    sourceDialog_ = new CalendarSourceDialogQt(this);
}

// Call this before setDesktopCalendars(), which looks at whether the source list is enabled and is
// not repeated from here.
void PreferenceWindowQt::setCalendarAvailable(bool available) {
    for (QWidget* w :
         std::initializer_list<QWidget*>{ui_->importEventsBox, ui_->eventsTable, ui_->importEventsButton,
                                         sourcesList_, addSource_, calendarsList_})
        w->setEnabled(available);
    // These two also need a selected source, so being available is not enough.
    removeSource_->setEnabled(available && !sourcesList_->selectedItems().isEmpty());
    editSource_->setEnabled(available && !sourcesList_->selectedItems().isEmpty());
}

void PreferenceWindowQt::setDesktopCalendars(bool available, bool on) {
    // GNOME's calendars can be switched only if they are there and the source list is enabled too.
    desktopCalendars_->setEnabled(available && sourcesList_->isEnabled());
    desktopCalendars_->setChecked(on);
}

void PreferenceWindowQt::setCalendarRows(
    const std::vector<preferences::PreferenceCalendar::CalendarRow>& rows) {
    // Each row's flags, tick and data would send itemChanged, and the controller would take them
    // for the user's changes.
    const QSignalBlocker blocker(calendarsList_);
    calendarsList_->clear();
    for (const auto& row : rows) {
        // The source follows in brackets only if it adds something: "Work" from "Home server"
        // reads "Work (Home server)", while "Work" from "Work" stays "Work".
        const QString text = row.sourceName.empty() || row.sourceName == row.title
                                 ? qs(row.title)
                                 : QStringLiteral("%1 (%2)").arg(qs(row.title), qs(row.sourceName));
        auto* item = new QListWidgetItem(text, calendarsList_);
        // The rows can be ticked but not selected.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(row.read ? Qt::Checked : Qt::Unchecked);
        // The itemChanged handler reads the identifier back from here to tell the controller which
        // calendar was ticked.
        item->setData(Qt::UserRole, qs(row.identifier));
    }
}

void PreferenceWindowQt::setEventRows(const std::vector<preferences::PreferenceCalendar::EventRow>& rows) {
    // Rows beyond the new count go away with their items; in those that stay, setItem() replaces
    // and deletes the old ones.
    ui_->eventsTable->setRowCount(static_cast<int>(rows.size()));
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const auto& row = rows[static_cast<std::size_t>(i)];
        ui_->eventsTable->setItem(i, 0, new QTableWidgetItem(qs(row.title)));
        ui_->eventsTable->setItem(i, 1, new QTableWidgetItem(qs(row.startDate)));
    }
    ui_->eventsTable->resizeColumnToContents(0);
}

void PreferenceWindowQt::setCalendarSources(const std::vector<SourceLine>& lines) {
    // Clearing the list loses the selection, so its row number is kept and selected again while
    // the list is still long enough. It is the position that is kept, not the source itself.
    const int selected = selectedCalendarSource();
    sourcesList_->clear();
    for (const SourceLine& line : lines) {
        auto* item = new QTreeWidgetItem(sourcesList_, {qs(line.title), qs(line.status)});
        item->setToolTip(0, qs(line.title));
        item->setToolTip(1, qs(line.status));
        // A failed source stands out by the palette's highlight colour, which follows the user's
        // theme.
        if (line.failed)
            item->setForeground(1, palette().brush(QPalette::Active, QPalette::Highlight));
    }
    if (selected >= 0 && selected < sourcesList_->topLevelItemCount())
        sourcesList_->setCurrentItem(sourcesList_->topLevelItem(selected));
    // Set here as well, so that the buttons are right for the new list whether or not a row was
    // selected again.
    removeSource_->setEnabled(sourcesList_->isEnabled() && !sourcesList_->selectedItems().isEmpty());
    editSource_->setEnabled(removeSource_->isEnabled());
}

// The row number in the list, or -1 when none is selected.
int PreferenceWindowQt::selectedCalendarSource() const {
    const auto chosen = sourcesList_->selectedItems();
    return chosen.isEmpty() ? -1 : sourcesList_->indexOfTopLevelItem(chosen.front());
}

// Runs the dialog empty and gives the entered source, or nothing if the user cancelled. As a
// window and not a question, it leaves the timers running.
std::optional<preferences::PreferenceWindowView::NewSource>
PreferenceWindowQt::askForCalendarSource(const SourceCheck& check) {
    sourceDialog_->clear();
    sourceDialog_->setCheck(check);
    const bool accepted = runModal(*sourceDialog_, Modal::window) == QDialog::Accepted;
    // Lets go of the caller's function, which may refer to things that last only as long as this
    // call.
    sourceDialog_->setCheck({});
    // Read before clear() empties the fields.
    NewSource source = sourceDialog_->source();
    sourceDialog_->clear(); // the password stays in the dialog no longer than needed
    if (!accepted)
        return std::nullopt;
    return source;
}

// As askForCalendarSource(), but the dialog starts with the values of the current source.
std::optional<preferences::PreferenceWindowView::NewSource>
PreferenceWindowQt::editCalendarSource(const NewSource& current, const SourceCheck& check) {
    sourceDialog_->edit(current);
    sourceDialog_->setCheck(check);
    const bool accepted = runModal(*sourceDialog_, Modal::window) == QDialog::Accepted;
    sourceDialog_->setCheck({});
    NewSource source = sourceDialog_->source();
    sourceDialog_->clear();
    if (!accepted)
        return std::nullopt;
    return source;
}

// Escape means Cancel. The controller decides what follows; the dialog does not close itself here.
void PreferenceWindowQt::reject() {
    act(&C::cancel);
}

void PreferenceWindowQt::closeEvent(QCloseEvent* event) {
    // Only the close box saves. Quitting closes every window too, and must neither save nor ask,
    // nor be held up by a field the user has not finished.
    if (!event->spontaneous() || closeBoxPressed())
        event->accept();
    else
        event->ignore();
}

bool PreferenceWindowQt::closeBoxPressed() {
    // A hidden window, or one without a controller, has nothing to save and may close.
    if (!isVisible() || !controller_)
        return true;
    try {
        return controller_->windowShouldClose();
    } catch (const std::exception& e) {
        log_.line(e.what());
        // If saving fails with an exception, the window stays open and keeps what the user
        // entered.
        return false;
    }
}

} // namespace platform
