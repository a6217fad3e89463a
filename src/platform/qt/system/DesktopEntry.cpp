/*
 * Finds desktop entries and the applications for a MIME type, and turns an Exec value and files
 * into a command line. For the latter, the value passes through unescapeValue, then split, then
 * expand for each argument. Entries, mimeapps lists and MIME caches are all parsed by group. The
 * folders come from the XDG variables with the user's own first, and that order decides which
 * entry file or application id wins. Nothing is cached: each call reads the environment and files
 * again.
 */
#include "platform/qt/system/DesktopEntry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <QUrl>
#include <vector>

namespace platform::desktop {

namespace {

// One piece of an Exec argument: literal text or, outside quotes, a field code.
struct Piece {
    QString text;
    // Null marks literal text. Otherwise it is the character after the percent sign, and text
    // stays empty.
    QChar code;
};
using Argument = std::vector<Piece>;

// Splits by the Exec quoting rules; nothing for an unterminated quote.
std::optional<std::vector<Argument>> split(const QString& value) {
    // For example, app --x="a b" %f gives three arguments: app, --x=a b, and a lone field code f.
    std::vector<Argument> arguments;
    Argument current;
    bool inArgument = false;
    bool quoted = false;
    // Text after a field code needs a piece of its own: a%fb becomes the literal a, the code f and
    // the literal b.
    auto openLiteral = [&] {
        if (current.empty() || !current.back().code.isNull())
            current.push_back({});
    };
    auto literal = [&](QChar c) {
        openLiteral();
        current.back().text += c;
    };
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (quoted) {
            if (c == '"') {
                quoted = false;
            } else if (c == '\\' && i + 1 < value.size() && QStringLiteral("\"`$\\").contains(value[i + 1])) {
                // Drops the backslash and keeps the character it escapes. Before any other
                // character the backslash itself stays as text.
                literal(value[++i]);
            } else {
                // A percent sign inside quotes ends up here, so a quoted %f stays two plain
                // characters.
                literal(c);
            }
        } else if (c == ' ' || c == '\t' || c == '\n') {
            if (inArgument)
                arguments.push_back(std::move(current));
            // The vector may have been moved from, so it is reset before the next argument starts.
            current = {};
            inArgument = false;
        } else {
            inArgument = true;
            if (c == '"') {
                quoted = true;
                openLiteral(); // an empty quoted argument still is an argument
            } else if (c == '%' && i + 1 < value.size()) {
                // %% yields one percent sign. A percent sign that ends the value has no code after
                // it and is kept as text below.
                const QChar code = value[++i];
                if (code == '%')
                    literal(code);
                else
                    current.push_back({{}, code});
            } else {
                literal(c);
            }
        }
    }
    if (quoted)
        return std::nullopt;
    if (inArgument)
        arguments.push_back(std::move(current));
    return arguments;
}

QString fileText(const QString& file, QChar code) {
    return code.toLower() == 'u' ? QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded) : file;
}

bool takesFiles(QChar code) {
    return QStringLiteral("fFuU").contains(code);
}

// Appends one argument's expansion; answers whether it used the files.
bool expand(const Argument& argument, const QStringList& files, QStringList& out) {
    // Only when it stands alone does %F or %U become one argument per file, or none without files.
    // Mixed with other text, it takes just the first file, as %f and %u do.
    if (argument.size() == 1 && (argument[0].code == 'F' || argument[0].code == 'U')) {
        for (const auto& file : files)
            out << fileText(file, argument[0].code);
        return true;
    }
    QString text;
    bool hasLiteral = false;
    bool usedFiles = false;
    for (const auto& piece : argument) {
        if (piece.code.isNull()) {
            text += piece.text;
            hasLiteral = true;
        } else if (takesFiles(piece.code)) {
            usedFiles = true;
            if (!files.isEmpty())
                text += fileText(files.first(), piece.code);
        }
    }
    // An argument made only of codes that gave nothing, such as %f without a file, disappears. A
    // quoted empty one stays, because its literal piece sets hasLiteral.
    if (hasLiteral || !text.isEmpty())
        out << text;
    return usedFiles;
}

// Key=value lines of one group of an ini-like freedesktop file, in file order.
std::vector<std::pair<QString, QString>> group(const QString& file, const QString& name) {
    std::vector<std::pair<QString, QString>> entries;
    QFile input(file);
    // A file that cannot be opened gives the same empty list as one without the group, so callers
    // can try every folder without checking first.
    if (!input.open(QIODevice::ReadOnly | QIODevice::Text))
        return entries;
    QTextStream in(&input);
    bool inGroup = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            inGroup = line == '[' + name + ']';
            continue;
        }
        const auto equals = line.indexOf('=');
        // Only the first equals sign separates, so Exec=app --a=b keeps the value app --a=b. A
        // line with nothing before the sign is skipped.
        if (inGroup && equals > 0)
            entries.emplace_back(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    return entries;
}

QStringList pathList(const char* variable, const QString& fallback) {
    QString value = qEnvironmentVariable(variable);
    if (value.isEmpty())
        value = fallback;
    return value.split(':', Qt::SkipEmptyParts);
}

QString homeFolder(const char* variable, const QString& fallback) {
    const QString value = qEnvironmentVariable(variable);
    // A relative path in the variable is ignored just like an unset one.
    return QDir::isAbsolutePath(value) ? value : QDir::homePath() + '/' + fallback;
}

// The mimeapps.list files, most important first; each folder's desktop-specific file before its own.
QStringList mimeappsFiles() {
    QStringList folders{homeFolder("XDG_CONFIG_HOME", ".config")};
    folders += pathList("XDG_CONFIG_DIRS", "/etc/xdg");
    folders += applicationFolders();
    QStringList desktops;
    for (const auto& desktop : pathList("XDG_CURRENT_DESKTOP", {}))
        desktops << desktop.toLower();
    QStringList files;
    for (const auto& folder : folders) {
        for (const auto& desktop : desktops)
            files << folder + '/' + desktop + "-mimeapps.list";
        files << folder + "/mimeapps.list";
    }
    return files;
}

void addIds(const std::vector<std::pair<QString, QString>>& entries, const QString& mimeType,
            QStringList& ids) {
    // The first mention fixes an id's place: a;b followed by b;c gives a, b, c. Callers therefore
    // pass the most important entries first.
    for (const auto& [key, value] : entries)
        if (key == mimeType)
            for (const auto& id : value.split(';', Qt::SkipEmptyParts))
                if (!ids.contains(id.trimmed()))
                    ids << id.trimmed();
}

} // namespace

// Undoes the escapes for string values only; quoting is left to split. Within quotes, four
// backslashes in the file thus become two here and one there.
QString unescapeValue(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept.
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        const QChar next = value[++i];
        switch (next.unicode()) {
        case 's':
            out += ' ';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        case '\\':
            out += '\\';
            break;
        default:
            out += '\\';
            out += next; // not a string escape: left for the quoting rules
        }
    }
    return out;
}

std::optional<QStringList> commandLine(const QString& exec, const QStringList& files) {
    const auto arguments = split(unescapeValue(exec));
    if (!arguments)
        return std::nullopt;
    QStringList out;
    bool usedFiles = false;
    // expand stands to the left of the ||, so it still runs for the arguments after one that used
    // the files.
    for (const auto& argument : *arguments)
        usedFiles = expand(argument, files, out) || usedFiles;
    // Without a file code in Exec, the files go at the end: app -n with /a gives app -n /a.
    if (!usedFiles)
        out += files;
    // The first element is the program to run, so an empty one makes the whole line unusable.
    if (out.isEmpty() || out.first().isEmpty())
        return std::nullopt;
    return out;
}

std::optional<Entry> readEntry(const QString& file) {
    Entry entry{file, {}};
    bool application = false;
    // A repeated Type or Exec replaces the earlier one, while Hidden=true makes the entry count as
    // absent at once. Exec is kept with its escapes, which commandLine undoes.
    for (const auto& [key, value] : group(file, QStringLiteral("Desktop Entry"))) {
        if (key == QLatin1String("Type"))
            application = value == QLatin1String("Application");
        else if (key == QLatin1String("Exec"))
            entry.exec = value;
        else if (key == QLatin1String("Hidden") && value == QLatin1String("true"))
            return std::nullopt;
    }
    if (!application || entry.exec.isEmpty())
        return std::nullopt;
    return entry;
}

QStringList applicationFolders() {
    QStringList folders{homeFolder("XDG_DATA_HOME", ".local/share") + "/applications"};
    for (const auto& folder : pathList("XDG_DATA_DIRS", "/usr/local/share:/usr/share"))
        folders << folder + "/applications";
    return folders;
}

std::optional<QString> findEntryFile(const QString& id) {
    QString name = id.endsWith(QLatin1String(".desktop")) ? id : id + ".desktop";
    // Refused before the name is joined to any folder, so an id cannot carry a path of its own.
    if (name.contains('/') || name.startsWith('.'))
        return std::nullopt;
    // "kde-foo.desktop" may live in a subfolder: kde/foo.desktop.
    QStringList candidates{name};
    // Each candidate turns one dash into a slash: a-b-c.desktop also tries a/b-c.desktop and
    // a-b/c.desktop.
    for (qsizetype dash = name.indexOf('-'); dash > 0; dash = name.indexOf('-', dash + 1))
        candidates << QString(name).replace(dash, 1, '/');
    // Folders form the outer loop, so any spelling found in the user's folder wins over an exact
    // name in a system folder.
    for (const auto& folder : applicationFolders())
        for (const auto& candidate : candidates)
            if (QFileInfo info(folder + '/' + candidate); info.isFile())
                return info.absoluteFilePath();
    return std::nullopt;
}

QStringList applicationsFor(const QString& mimeType) {
    QStringList ids;
    for (const auto& file : mimeappsFiles())
        addIds(group(file, QStringLiteral("Default Applications")), mimeType, ids);
    // The caches come after all the configured defaults, so they only add ids not yet listed. The
    // ids are not checked here; findEntryFile may still find no file for one.
    for (const auto& folder : applicationFolders())
        addIds(group(folder + "/mimeinfo.cache", QStringLiteral("MIME Cache")), mimeType, ids);
    return ids;
}

} // namespace platform::desktop
