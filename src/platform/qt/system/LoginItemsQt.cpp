/*
 * Turns start at login on and off by writing or deleting one desktop entry. The file's presence is
 * the whole state, so nothing is cached and a change made by another program is seen on the next
 * query. To switch on, setLoginItem makes the program's path absolute, entryText builds the entry
 * around the path as quoted by execArgument, and the text is saved in one piece. setLoginItem
 * returns the error as text, and nullopt means success.
 */
#include "platform/qt/system/LoginItemsQt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace platform {

LoginItemsQt::LoginItemsQt(QString autostartFolder, QString program)
    : folder_(std::move(autostartFolder)), program_(std::move(program)) {}

QString LoginItemsQt::defaultFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart");
}

QString LoginItemsQt::entryPath() const {
    return folder_ + QStringLiteral("/dorvane.desktop");
}

bool LoginItemsQt::isLoginItem() const {
    return QFileInfo(entryPath()).isFile();
}

// Escaping happens twice: /opt/a$b first becomes "/opt/a\$b" with its quotes, then "/opt/a\\$b"
// once the backslash is doubled. A backslash in the path itself ends up as four.
QString LoginItemsQt::execArgument(const QString& argument) {
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool quote = argument.isEmpty();
    QString inner;
    for (QChar c : argument) {
        if (reserved.contains(c))
            quote = true;
        // Inside quotes these four take a backslash.
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            inner += QLatin1Char('\\');
        inner += c;
    }
    // The plain argument will do when unquoted, since the four characters that take a backslash
    // are all in reserved and force the quotes.
    QString arg = quote ? QLatin1Char('"') + inner + QLatin1Char('"') : argument;
    // The Exec value is a string too: its own backslashes are escaped again, and a percent sign would
    // start a field code.
    arg.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    arg.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return arg;
}

std::optional<QString> LoginItemsQt::entryText(const QString& program) {
    for (QChar c : program)
        if (c.category() == QChar::Other_Control)
            return std::nullopt;
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Dorvane\n"
                          "Comment=Reminders with live countdowns in the system tray\n"
                          "Exec=%1 --autostart\n"
                          "Icon=dorvane\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(execArgument(program));
}

std::optional<std::string> LoginItemsQt::setLoginItem(bool on) {
    const QString path = entryPath();
    if (!on) {
        // exists follows links and is false for a dangling one, so isSymLink is asked too and such
        // a link still gets removed.
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
            return std::nullopt;
        QFile file(path);
        if (!file.remove())
            return (QStringLiteral("%1 cannot be removed: %2").arg(path, file.errorString())).toStdString();
        return std::nullopt;
    }
    const std::optional<QString> text = entryText(QFileInfo(program_).absoluteFilePath());
    if (!text)
        return "the program's path " + program_.toStdString() + " cannot be written into an autostart entry";
    if (!QDir().mkpath(folder_))
        return (QStringLiteral("the folder %1 cannot be made").arg(folder_)).toStdString();
    // QSaveFile writes to a temporary file and replaces the entry only in commit, so a failed
    // write leaves an earlier entry as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text->toUtf8()) < 0 || !file.commit())
        return (QStringLiteral("%1 cannot be written: %2").arg(path, file.errorString())).toStdString();
    return std::nullopt;
}

} // namespace platform
