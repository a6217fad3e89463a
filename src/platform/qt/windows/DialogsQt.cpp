#include "platform/qt/windows/DialogsQt.h"

#include "platform/qt/windows/ModalLoop.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

namespace platform {

namespace {

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// QMessageBox wraps the message at the width of its title, so a short title leaves a sentence on three or
// four lines of a narrow box. Each text gets the width of its longest line instead, up to a comfortable
// reading width, as the desktop's own dialogs do.
void widenToText(QMessageBox& box) {
    const QRect screen = box.screen() ? box.screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    for (auto* label : box.findChildren<QLabel*>()) {
        if (label->text().isEmpty())
            continue; // the icon
        const QFontMetrics metrics(label->font());
        const int readable = std::min(metrics.averageCharWidth() * 70, screen.width() * 3 / 5);
        int widest = 0;
        for (const QString& line : label->text().split(QLatin1Char('\n')))
            widest = std::max(widest, metrics.horizontalAdvance(line));
        label->setMinimumWidth(std::min(widest + metrics.averageCharWidth(), readable));
    }
}

// QMessageBox sizes itself when shown and turns its labels' word wrap off whenever their minimum width
// fits its own soft limit, which the widened labels above do on any larger screen: a long headline was
// then cut at the box's edge, losing its end (the file a question names). Wrapping is turned back on
// after Qt's sizing and the height taken for the width the box chose.
class QuestionBox : public QMessageBox {
protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        rewrap();
    }
    // A font or style change arriving after the box is up sizes it again.
    void changeEvent(QEvent* event) override {
        QMessageBox::changeEvent(event);
        if (isVisible())
            rewrap();
    }

private:
    void rewrap() {
        for (auto* label : findChildren<QLabel*>())
            if (!label->text().isEmpty())
                label->setWordWrap(true);
        layout()->activate();
        const int width = this->width();
        setFixedSize(width, layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width)
                                                          : layout()->totalMinimumSize().height());
    }
};

// "&Yes", "&No": each button answers Alt and its first letter not taken by an earlier one, as the
// desktop's own dialogs do. A literal "&" in a title stays one.
QString withMnemonic(const std::string& title, QString& taken) {
    QString text = qs(title).replace(QLatin1Char('&'), QLatin1String("&&"));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i).toLower();
        if (!c.isLetterOrNumber() || taken.contains(c))
            continue;
        taken += c;
        return text.insert(i, QLatin1Char('&'));
    }
    return text;
}

// One per program: the panels of the editor, the preferences and the menu share it, as one user works.
QString& lastFolder() {
    static QString folder;
    return folder;
}

QString bareExtension(const std::string& extension) {
    QString bare = qs(extension);
    while (bare.startsWith('.'))
        bare.remove(0, 1);
    return bare;
}

} // namespace

DialogsQt::DialogsQt(services::Scheduler& scheduler) : scheduler_(scheduler) {}

QString DialogsQt::startFolder() {
    const QString& last = lastFolder();
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    return QDir::homePath();
}

void DialogsQt::rememberFolderOf(const QString& path, bool isFolder) {
    if (path.isEmpty())
        return;
    const QFileInfo info(path);
    lastFolder() = isFolder ? info.absoluteFilePath() : info.absolutePath();
}

std::unique_ptr<QMessageBox> DialogsQt::questionBox(const services::Question& question) {
    std::unique_ptr<QMessageBox> box = std::make_unique<QuestionBox>();
    box->setWindowTitle(QStringLiteral("Dorvane"));
    box->setTextFormat(Qt::PlainText);
    if (question.title.empty()) {
        box->setText(qs(question.message));
    } else {
        box->setText(qs(question.title));
        box->setInformativeText(qs(question.message));
    }
    // The informative label does not follow setTextFormat; a message must never be read as markup.
    for (auto* label : box->findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);
    widenToText(*box);

    QString taken;
    auto* defaultButton =
        box->addButton(withMnemonic(question.defaultButton, taken), QMessageBox::AcceptRole);
    defaultButton->setObjectName(QStringLiteral("defaultButton"));
    if (!question.alternateButton.empty()) {
        // ActionRole, not RejectRole: no escape button is found, so Escape and close are ignored.
        auto* alternate =
            box->addButton(withMnemonic(question.alternateButton, taken), QMessageBox::ActionRole);
        alternate->setObjectName(QStringLiteral("alternateButton"));
    }
    if (!question.cancelButton.empty()) {
        // The one way out that changes nothing: Escape and the close button take it too.
        auto* cancel = box->addButton(withMnemonic(question.cancelButton, taken), QMessageBox::RejectRole);
        cancel->setObjectName(QStringLiteral("cancelButton"));
        box->setEscapeButton(cancel);
    }
    box->setDefaultButton(defaultButton);
    return box;
}

services::Button DialogsQt::answerOf(const QMessageBox& box) {
    const auto* clicked = box.clickedButton();
    if (clicked && clicked->objectName() == QLatin1String("alternateButton"))
        return services::Button::Alternate;
    if (clicked && clicked->objectName() == QLatin1String("cancelButton"))
        return services::Button::Cancel;
    return services::Button::Default;
}

services::Button DialogsQt::ask(const services::Question& question) {
    const auto box = questionBox(question);
    runModal(*box, Modal::question, &scheduler_);
    return answerOf(*box);
}

void DialogsQt::beep() {
    QApplication::beep();
}

QString DialogsQt::withRequiredExtension(const QString& path, const QString& extension) {
    if (extension.isEmpty() || path.endsWith('.' + extension, Qt::CaseInsensitive))
        return path;
    return path + '.' + extension;
}

std::unique_ptr<QFileDialog> DialogsQt::saveDialog(const services::SavePanel& panel) {
    auto dialog = std::make_unique<QFileDialog>();
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setDirectory(startFolder());
    const QString extension = bareExtension(panel.requiredExtension);
    if (!extension.isEmpty()) {
        dialog->setNameFilter(QStringLiteral("*.") + extension);
        dialog->setDefaultSuffix(extension); // so the overwrite question names the real file
    }
    if (!panel.proposedName.empty())
        dialog->selectFile(qs(panel.proposedName));
    return dialog;
}

std::unique_ptr<QFileDialog> DialogsQt::openDialog(const services::OpenPanel& panel) {
    auto dialog = std::make_unique<QFileDialog>();
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setDirectory(startFolder());
    // One path comes back, so one file is chosen even when several were allowed.
    dialog->setFileMode(panel.choosesFolders ? QFileDialog::Directory : QFileDialog::ExistingFile);
    if (panel.choosesFolders)
        dialog->setOption(QFileDialog::ShowDirsOnly);
    if (!panel.title.empty())
        dialog->setWindowTitle(qs(panel.title));
    if (!panel.prompt.empty())
        dialog->setLabelText(QFileDialog::Accept, qs(panel.prompt));
    QStringList patterns;
    for (const auto& extension : panel.allowedExtensions)
        if (const QString bare = bareExtension(extension); !bare.isEmpty())
            patterns << QStringLiteral("*.") + bare;
    if (!patterns.isEmpty())
        dialog->setNameFilter(patterns.join(' '));
    return dialog;
}

std::optional<std::string> DialogsQt::choosePathToSave(const services::SavePanel& panel) {
    const auto dialog = saveDialog(panel);
    if (runModal(*dialog, Modal::window) != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return std::nullopt;
    const QString chosen = dialog->selectedFiles().constFirst();
    rememberFolderOf(chosen);
    return withRequiredExtension(chosen, bareExtension(panel.requiredExtension)).toStdString();
}

std::optional<std::string> DialogsQt::choosePathToOpen(const services::OpenPanel& panel) {
    const auto dialog = openDialog(panel);
    if (runModal(*dialog, Modal::window) != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return std::nullopt;
    rememberFolderOf(dialog->selectedFiles().constFirst(), panel.choosesFolders);
    return dialog->selectedFiles().constFirst().toStdString();
}

} // namespace platform
