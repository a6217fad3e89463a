/*
 * Builds two dialogs in code: an About box, whose credits are made from a list of library lines,
 * and a help window that shows an HTML page from the program's resources. Widgets are created
 * without a parent and handed to layouts; installing the outer layout on the dialog makes them its
 * children, so Qt deletes them with it. The About box's help button closes the box and then runs
 * the caller's callback, while the help window has a shared accessor that reuses one instance
 * until it is closed.
 */
#include "platform/qt/windows/AboutDialogQt.h"

#include "platform/qt/system/QtTranslate.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <unicode/uversion.h>

namespace platform {

namespace {

// Asks the ICU loaded at run time, which may be newer than the headers compiled against.
QString icuVersion() {
    UVersionInfo version;
    u_getVersion(version);
    char text[U_MAX_VERSION_STRING_LENGTH];
    u_versionToString(version, text);
    return QString::fromLatin1(text);
}

// The interaction flags let the user select the text and follow links by mouse or keyboard.
QLabel* wrappedLabel(const QString& text, const char* name) {
    auto* label = new QLabel(text);
    label->setObjectName(QLatin1String(name));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    return label;
}

} // namespace

// Entries are plain text, not HTML: the constructor escapes each one before it becomes a list
// item.
QStringList AboutDialogQt::libraries() {
    // Versions where the running library tells them; the others are the Debian packages it depends on.
    return {QStringLiteral("Qt %1 — LGPL-3.0").arg(QLatin1String(qVersion())),
            // TRANSLATORS: a library Dorvane is built with and its licence; %1 is its version.
            qtr("ICU %1 — Unicode licence").arg(icuVersion()),
            // TRANSLATORS: a library Dorvane is built with and its licence.
            qtr("libcurl — curl licence"),
            // TRANSLATORS: a library Dorvane is built with and its licences.
            qtr("libical — LGPL-2.1 or MPL-2.0"), QStringLiteral("libplist — LGPL-2.1"),
            QStringLiteral("QtKeychain — BSD-3-Clause"), QStringLiteral("OpenSSL — Apache-2.0"),
            // TRANSLATORS: a library Dorvane is built with and its licence.
            qtr("PulseAudio's libpulse-simple — LGPL-2.1"), QStringLiteral("libxcb — MIT")};
}

AboutDialogQt::AboutDialogQt(const QString& version, const QString& homepage, std::function<void()> showHelp,
                             QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(qtr("About Dorvane"));
    setObjectName(QStringLiteral("aboutDialog"));

    auto* icon = new QLabel;
    icon->setObjectName(QStringLiteral("icon"));
    // The resource icon is the fallback for when the desktop's theme has no icon of that name.
    const QIcon appIcon = QIcon::fromTheme(QStringLiteral("dorvane"), QIcon(QStringLiteral(":/clock")));
    icon->setPixmap(appIcon.pixmap(64, 64));
    icon->setAlignment(Qt::AlignTop);
    // The label holds only a picture, so a screen reader needs this name.
    icon->setAccessibleName(qtr("Dorvane's icon"));

    auto* title = new QLabel(QStringLiteral("Dorvane %1").arg(version));
    title->setObjectName(QStringLiteral("title"));
    QFont big = title->font();
    // Scales with the user's font: 10 pt becomes 14 pt.
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    title->setFont(big);

    // The address lands both inside a quoted href and in the visible text, so quotes and
    // ampersands must be escaped: "a&b" becomes "a&amp;b". One arg() call fills both places.
    const QString link = homepage.toHtmlEscaped();
    auto* text = wrappedLabel(
        // TRANSLATORS: the About box's text, in HTML; %1 is the home page's address.
        qtr("<p>Reminders with live countdowns in the system tray.</p>"
            "<p>Copyright © 2027 Quillfen. Proprietary software: all rights reserved. The "
            "licence terms are in /usr/share/doc/dorvane/copyright.</p>"
            "<p>Home page: <a href=\"%1\">%1</a></p>")
            .arg(link),
        "about");
    text->setOpenExternalLinks(true);
    QStringList items;
    for (const QString& library : libraries())
        items << QStringLiteral("<li>%1</li>").arg(library.toHtmlEscaped());
    // Giving both values to one arg() call fills them in a single pass, so a "%2" inside the
    // translated heading would stay as it is instead of being replaced.
    auto* credits = wrappedLabel(QStringLiteral("<p>%1</p><ul style=\"margin-left: -20px\">%2</ul>")
                                     .arg(qtr("Built with:").toHtmlEscaped(), items.join(QString())),
                                 "libraries");

    auto* column = new QVBoxLayout;
    column->addWidget(title);
    column->addWidget(text);
    column->addWidget(credits);
    auto* row = new QHBoxLayout;
    row->addWidget(icon);
    // The stretch gives spare width to the text column, not to the icon.
    row->addLayout(column, 1);

    auto* buttons = new QDialogButtonBox;
    help_ = buttons->addButton(qtrc("button", "&Help"), QDialogButtonBox::HelpRole);
    help_->setObjectName(QStringLiteral("helpButton"));
    close_ = buttons->addButton(QDialogButtonBox::Close);
    close_->setObjectName(QStringLiteral("closeButton"));
    close_->setText(qtrc("button", "&Close"));
    close_->setDefault(true);
    // The Close button has the reject role, so pressing it arrives here as rejected; the help
    // button's role does not, hence its own connection below.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The box is closed before the callback runs, so that a modal box does not block input to the
    // window the callback opens. An empty callback just closes the box.
    connect(help_, &QPushButton::clicked, this, [this, showHelp = std::move(showHelp)] {
        accept();
        if (showHelp)
            showHelp();
    });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
    setMinimumWidth(fontMetrics().averageCharWidth() * 60);
    // Done once the layouts have put the button inside the dialog: focus asked for before showing
    // is remembered through the parents. Otherwise a link in the text could take it first.
    close_->setFocus();
}

HelpWindowQt::HelpWindowQt(QWidget* parent) : QDialog(parent) {
    setWindowTitle(qtr("Dorvane Help"));
    setObjectName(QStringLiteral("helpWindow"));
    // Closing deletes the window, so an instance must be made with new, never on the stack.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* browser = new QTextBrowser;
    browser->setObjectName(QStringLiteral("helpText"));
    browser->setAccessibleName(qtr("Dorvane Help"));
    browser->setOpenExternalLinks(true);
    // Relative links in the page resolve within the resources; links to outside addresses open in
    // the desktop's browser.
    browser->setSource(QUrl(QStringLiteral("qrc:/help/index.html")));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    buttons->button(QDialogButtonBox::Close)->setText(qtrc("button", "&Close"));
    buttons->button(QDialogButtonBox::Close)->setObjectName(QStringLiteral("closeButton"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(browser);
    layout->addWidget(buttons);
    const QFontMetrics metrics = fontMetrics();
    resize(metrics.averageCharWidth() * 90, metrics.lineSpacing() * 36);
}

// The QPointer turns null when the closed window is deleted, so the next call makes a new one. The
// returned reference is good only until then.
HelpWindowQt& HelpWindowQt::shown() {
    static QPointer<HelpWindowQt> window;
    if (!window)
        window = new HelpWindowQt;
    window->show();
    window->raise();
    window->activateWindow();
    return *window;
}

} // namespace platform
