/*
 * Collects the details of a calendar source on one of three pages and stays open until the source
 * passes a check. The kind box's index ties everything together: it selects the page, tells
 * source() which fields to read and tells accept() which field to focus. A caller prepares the
 * dialog with clear() or edit(), which starts from clear(), and may install a check. The Add or
 * Save button then runs accept(), which passes the result of source() to that check and either
 * closes the dialog or shows the reason for refusal.
 */
#include "platform/qt/windows/CalendarSourceDialogQt.h"

#include "platform/qt/system/QtTranslate.h"
#include "platform/qt/windows/DialogsQt.h"

#include <QColor>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace platform {

using Kind = preferences::PreferenceCalendar::SourceKind;

CalendarSourceDialogQt::CalendarSourceDialogQt(QWidget* parent) : QDialog(parent) {
    setWindowTitle(qtr("Add a Calendar"));
    setMinimumWidth(440);
    auto* layout = new QVBoxLayout(this);
    auto* kindRow = new QFormLayout;
    kind_ = new QComboBox(this);
    // The order is a contract: 0 is file, 1 is subscription and 2 is CalDAV. The pages below are
    // added in the same order, and edit(), accept() and source() use these numbers directly, so a
    // change here has to be made in all of them.
    kind_->addItems({qtr("Calendar file"), qtr("Subscribed address"), qtr("CalDAV account")});
    kind_->setAccessibleName(qtr("Kind of calendar"));
    kindRow->addRow(qtr("&Kind:"), kind_);
    layout->addLayout(kindRow);

    pages_ = new QStackedWidget(this);
    auto* filePage = new QWidget(pages_);
    auto* fileRow = new QHBoxLayout(filePage);
    fileRow->setContentsMargins({});
    file_ = new QLineEdit(filePage);
    file_->setPlaceholderText(QStringLiteral("/home/you/calendar.ics"));
    file_->setAccessibleName(qtr("Calendar file"));
    choose_ = new QPushButton(qtrc("button", "&Choose…"), filePage);
    // Keeps Enter for the dialog's default button; an auto-default button would take it over while
    // it has the focus.
    choose_->setAutoDefault(false);
    fileRow->addWidget(file_, 1);
    fileRow->addWidget(choose_);
    pages_->addWidget(filePage);

    auto* subscriptionPage = new QWidget(pages_);
    auto* subscriptionForm = new QFormLayout(subscriptionPage);
    subscriptionForm->setContentsMargins({});
    address_ = new QLineEdit(subscriptionPage);
    address_->setPlaceholderText(QStringLiteral("webcal://example.org/holidays.ics"));
    address_->setAccessibleName(qtr("Calendar address"));
    subscriptionForm->addRow(qtr("&Address:"), address_);
    pages_->addWidget(subscriptionPage);

    auto* accountPage = new QWidget(pages_);
    auto* accountForm = new QFormLayout(accountPage);
    accountForm->setContentsMargins({});
    account_ = new QLineEdit(accountPage);
    account_->setPlaceholderText(QStringLiteral("https://cloud.example.org/remote.php/dav"));
    account_->setAccessibleName(qtr("CalDAV server address"));
    user_ = new QLineEdit(accountPage);
    user_->setAccessibleName(qtr("User name"));
    password_ = new QLineEdit(accountPage);
    password_->setEchoMode(QLineEdit::Password);
    password_->setAccessibleName(qtr("Password"));
    accountForm->addRow(qtr("&Server:"), account_);
    accountForm->addRow(qtr("&User name:"), user_);
    accountForm->addRow(qtr("&Password:"), password_);
    accountForm->addRow(new QLabel(qtr("The password is kept in your keyring."), accountPage));
    pages_->addWidget(accountPage);
    layout->addWidget(pages_);

    problem_ = new QLabel(this);
    problem_->setWordWrap(true);
    problem_->setTextFormat(Qt::PlainText); // what the user typed is shown inside it
    problem_->setForegroundRole(QPalette::BrightText);
    // A label paints its background with the Window role, so the fill shows the red set in the
    // palette below, with the text in white through BrightText.
    problem_->setAutoFillBackground(true);
    {
        QPalette warning = problem_->palette();
        warning.setColor(QPalette::Window, QColor(0xc0, 0x1c, 0x28));
        warning.setColor(QPalette::BrightText, Qt::white);
        problem_->setPalette(warning);
    }
    problem_->setMargin(6);
    problem_->setAccessibleName(qtr("Why the calendar was not added"));
    problem_->hide();
    layout->addWidget(problem_);

    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons_->button(QDialogButtonBox::Ok)->setText(qtrc("button", "&Add"));
    layout->addWidget(buttons_);

    connect(kind_, &QComboBox::currentIndexChanged, this, [this](int page) { showPage(page); });
    // Adding the items already made index 0 current, before the connection existed, so the first
    // page has to be laid out by hand.
    showPage(0);
    connect(choose_, &QPushButton::clicked, this, [this] { chooseFile(); });
    // accept() is virtual, so naming the base's member still runs this class's override, with its
    // check, first.
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// A stacked widget asks for room for its largest page, but a page with an Ignored policy counts
// for nothing. Every page's policy is therefore set again on each switch, before adjustSize()
// measures the dialog.
void CalendarSourceDialogQt::showPage(int page) {
    // Only the page shown takes room: a file's one line leaves no gap of an account's three.
    for (int i = 0; i < pages_->count(); ++i)
        pages_->widget(i)->setSizePolicy(QSizePolicy::Preferred,
                                         i == page ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    pages_->setCurrentIndex(page);
    adjustSize();
}

// Also undoes what edit() changes: the locked kind, the password placeholder, the title and the
// button's label. The selected kind is left as it was, so its page stays in view.
void CalendarSourceDialogQt::clear() {
    for (QLineEdit* field : {file_, address_, account_, user_, password_})
        field->clear();
    problem_->clear();
    problem_->hide();
    kind_->setEnabled(true);
    password_->setPlaceholderText({});
    setWindowTitle(qtr("Add a Calendar"));
    buttons_->button(QDialogButtonBox::Ok)->setText(qtrc("button", "&Add"));
}

void CalendarSourceDialogQt::edit(const preferences::PreferenceWindowView::NewSource& current) {
    // Goes first, because it resets the title, label, placeholder and lock set below, and empties
    // the fields of the other kinds.
    clear();
    setWindowTitle(qtr("Edit the Calendar"));
    buttons_->button(QDialogButtonBox::Ok)->setText(qtrc("button", "&Save"));
    const QString location = QString::fromStdString(current.location);
    switch (current.kind) {
    case Kind::file:
        // A changed index reaches showPage() through the signal; an unchanged one sends no signal,
        // but its page is already showing.
        kind_->setCurrentIndex(0);
        // A path travels as bytes in the file system's encoding, not as UTF-8 text like the
        // addresses; source() reverses this with encodeName().
        file_->setText(QFile::decodeName(QByteArray::fromStdString(current.location)));
        break;
    case Kind::subscription:
        kind_->setCurrentIndex(1);
        address_->setText(location);
        break;
    case Kind::caldav:
        kind_->setCurrentIndex(2);
        account_->setText(location);
        user_->setText(QString::fromStdString(current.user));
        password_->setPlaceholderText(qtrc("password field", "unchanged"));
        break;
    }
    kind_->setEnabled(false); // another kind is another source
}

void CalendarSourceDialogQt::accept() {
    // The check returns a reason to refuse, or nothing to accept; with no check installed, any
    // source is accepted.
    const auto problem = check_ ? check_(source()) : std::nullopt;
    if (!problem) {
        QDialog::accept();
        return;
    }
    problem_->setText(QString::fromStdString(*problem));
    problem_->show();
    adjustSize(); // room for the whole reason
    // Focus goes to the main field of the current page, with one exception below. A server address
    // with a blank user name leads to the user name; if both are blank, the server address comes
    // first.
    QLineEdit* field = kind_->currentIndex() == 1 ? address_ : kind_->currentIndex() == 2 ? account_ : file_;
    if (kind_->currentIndex() == 2 && !account_->text().trimmed().isEmpty() &&
        user_->text().trimmed().isEmpty())
        field = user_;
    field->setFocus();
    field->selectAll();
}

void CalendarSourceDialogQt::chooseFile() {
    // A path already in the field is where the file dialog starts; otherwise it starts in the
    // folder shared with the program's other file dialogs.
    const QString start = file_->text().isEmpty() ? DialogsQt::startFolder() : file_->text();
    const QString chosen = QFileDialog::getOpenFileName(this, qtr("Choose a Calendar File"), start,
                                                        qtr("Calendars (*.ics);;All files (*)"));
    // A cancelled file dialog returns an empty string, which must change neither the field nor the
    // remembered folder.
    if (!chosen.isEmpty()) {
        DialogsQt::rememberFolderOf(chosen);
        file_->setText(chosen);
    }
}

// Reads just the current page, so text left on another page never gets into the result, and user
// and password stay empty except for CalDAV.
preferences::PreferenceWindowView::NewSource CalendarSourceDialogQt::source() const {
    preferences::PreferenceWindowView::NewSource source;
    switch (kind_->currentIndex()) {
    case 1:
        source.kind = Kind::subscription;
        source.location = address_->text().trimmed().toStdString();
        break;
    case 2:
        source.kind = Kind::caldav;
        source.location = account_->text().trimmed().toStdString();
        source.user = user_->text().trimmed().toStdString();
        // Not trimmed, unlike the other fields, because spaces can be part of a password.
        source.password = password_->text().toStdString();
        break;
    default:
        source.kind = Kind::file;
        source.location = QFile::encodeName(file_->text().trimmed()).toStdString();
        break;
    }
    return source;
}

} // namespace platform
