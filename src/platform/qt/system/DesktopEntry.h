#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Desktop entries and default applications, read the way the freedesktop.org specifications describe
// (Desktop Entry, Base Directory, MIME Applications), without a desktop library.
namespace platform::desktop {

struct Entry {
    QString file;
    QString exec; // as stored, before the string escapes are undone
};

// Undoes a string value's escapes: \s \n \t \r \\.
QString unescapeValue(const QString& value);

// The program and its arguments from an Exec value as stored in the file: string escapes undone, then
// split by the quoting rules (never by a shell). Field codes %f %F %u %U take the files (as paths or
// file URLs); when none of them appears, the files are added at the end. Every other field code is
// dropped; %% is a percent sign. Nothing for an empty value or an unterminated quote.
std::optional<QStringList> commandLine(const QString& exec, const QStringList& files = {});

// The [Desktop Entry] of an application's file; nothing when it is not one, has no Exec or is Hidden.
std::optional<Entry> readEntry(const QString& file);

// The folders holding desktop entries, most important first ($XDG_DATA_HOME, then $XDG_DATA_DIRS).
QStringList applicationFolders();

// The file of a desktop-entry id such as "org.gnome.Calculator" (".desktop" may be given). An id with a
// slash is not an id; nothing when no folder holds it.
std::optional<QString> findEntryFile(const QString& id);

// The desktop-entry ids of the applications chosen as defaults for a MIME type, in the order the
// mimeapps.list files rank them, then those that merely declare the type (mimeinfo.cache).
QStringList applicationsFor(const QString& mimeType);

} // namespace platform::desktop
