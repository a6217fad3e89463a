/*
 * Builds the welcome dialog in code and gathers the ways of dismissing it. Escape reaches reject()
 * directly, and closeEvent() calls it while the sheet is visible; reject() then hands over to
 * onClose when the owner has set it. The buttons are not connected here, so the owner wires them
 * through the header's accessors.
 */
#include "platform/qt/windows/WelcomeSheetQt.h"

#include "platform/qt/system/QtTranslate.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace platform {

WelcomeSheetQt::WelcomeSheetQt(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("welcomeWindow"));
    setWindowTitle(qtr("Welcome to Dorvane"));
    setWindowFlag(Qt::Sheet);

    auto* picture = new QLabel(this);
    picture->setPixmap(QIcon(QStringLiteral(":/clock")).pixmap(64, 64));
    picture->setAlignment(Qt::AlignTop);
    // The label reads this as HTML, so the translated title is escaped: a "<" or "&" in it would
    // otherwise be taken as markup.
    auto* headline =
        new QLabel(QStringLiteral("<h2>%1</h2>").arg(qtr("Welcome to Dorvane").toHtmlEscaped()), this);
    auto* text = new QLabel(
        // TRANSLATORS: “New Reminder...” is the tray menu's command of that name.
        qtr("Dorvane keeps your reminders in the system tray, each with a live countdown. "
            "Choose \u201cNew Reminder...\u201d in the menu of its tray icon to make your first one.\n\n"
            "This window holds every setting: where reminders are mailed and texted, how the "
            "tray menu shows them, the alert sound, and whether Dorvane starts when you log in."),
        this);
    // Stops QLabel from guessing the format, so a translation is never read as HTML and the blank
    // line between the paragraphs stays.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setMinimumWidth(360);

    showAtLogin_ = new QCheckBox(qtr("&Show this window when Dorvane starts"), this);
    showAtLogin_->setObjectName(QStringLiteral("showAtLoginBox"));
    // The label without its "&" shortcut mark.
    showAtLogin_->setAccessibleName(qtr("Show this window when Dorvane starts"));
    showAtLogin_->setAccessibleDescription(
        qtr("Off: when Dorvane starts at login, this window stays closed"));
    website_ = new QPushButton(qtr("&Visit the website"), this);
    website_->setObjectName(QStringLiteral("visitWebsiteButton"));
    website_->setAccessibleDescription(qtr("Opens Dorvane's website in your browser"));
    // Push buttons in a QDialog are auto-default, so with the focus here Enter would open the
    // website; now it still presses the default button, close_.
    website_->setAutoDefault(false);
    close_ = new QPushButton(qtr("&Get started"), this);
    close_->setObjectName(QStringLiteral("endWelcomeButton"));
    close_->setAccessibleName(qtr("Get started"));
    close_->setDefault(true);

    auto* words = new QVBoxLayout;
    words->addWidget(headline);
    words->addWidget(text);
    words->addSpacing(8);
    words->addWidget(showAtLogin_);
    auto* top = new QHBoxLayout;
    top->addWidget(picture);
    top->addLayout(words, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(website_);
    buttons->addStretch(1);
    buttons->addWidget(close_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addStretch(1);
    layout->addLayout(buttons);
    setTabOrder(showAtLogin_, website_);
    setTabOrder(website_, close_);
}

void WelcomeSheetQt::reject() {
    // With onClose set, QDialog::reject() is skipped, so the sheet stays up until the owner hides
    // it.
    if (onClose)
        onClose();
    else
        QDialog::reject();
}

void WelcomeSheetQt::closeEvent(QCloseEvent* event) {
    // The close box, or quitting: either ends the sheet.
    if (isVisible())
        reject();
    // Accepted even if onClose left the sheet visible, since a refused close could stop the
    // application from quitting.
    event->accept();
}

} // namespace platform
