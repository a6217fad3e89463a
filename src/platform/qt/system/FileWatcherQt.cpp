/*
 * Reports changes to a set of files once they have been quiet for a while. Notices from the file
 * and folder watches gather paths in pending_ and restart one shared timer; when it runs out,
 * settle() records each file's new look, renews its watch and calls the handler. The three maps
 * and sets are keyed by the cleaned path, while the handler gets the path as the caller wrote it.
 */
#include "platform/qt/system/FileWatcherQt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <utility>

namespace platform {

FileWatcherQt::FileWatcherQt(int quietMilliseconds) {
    quiet_.setSingleShot(true);
    quiet_.setInterval(quietMilliseconds);
    connect(&quiet_, &QTimer::timeout, this, [this] { settle(); });
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this](const QString& p) { fileNoticed(p); });
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this,
            [this](const QString& folder) { folderNoticed(folder); });
}

FileWatcherQt::Look FileWatcherQt::lookAt(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    // Size, time in nanoseconds and inode together; 2 s and 5 ns become 2000000005. A file that
    // cannot be examined gets the default look, so two such looks are equal.
    return {true, static_cast<qint64>(st.st_size),
            static_cast<qint64>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
            static_cast<quint64>(st.st_ino)};
}

// Replaces the whole earlier set, including changes not yet reported.
void FileWatcherQt::watch(const std::vector<std::string>& paths) {
    if (const QStringList old = watcher_.files() + watcher_.directories(); !old.isEmpty())
        watcher_.removePaths(old);
    files_.clear();
    asGiven_.clear();
    pending_.clear();
    QStringList files;
    std::set<QString> folders;
    for (const std::string& p : paths) {
        const QString path = QDir::cleanPath(QFile::decodeName(p.c_str()));
        files_[path] = lookAt(path);
        asGiven_[path] = p;
        if (files_[path].exists)
            files << path;
        folders.insert(QFileInfo(path).absolutePath());
    }
    // Files that do not exist yet are left to the watch on their folder, which notices them
    // appearing.
    if (!files.isEmpty())
        watcher_.addPaths(files);
    for (const QString& folder : folders)
        if (QFileInfo(folder).isDir())
            watcher_.addPath(folder);
}

void FileWatcherQt::fileNoticed(const QString& path) {
    // Ignores a notice for a path that is no longer in the set.
    if (!files_.count(path))
        return;
    pending_.insert(path);
    quiet_.start();
}

void FileWatcherQt::folderNoticed(const QString& folder) {
    // Something in the folder changed: only the watched files in it whose look changed are news.
    for (const auto& [path, look] : files_)
        if (QFileInfo(path).absolutePath() == folder && lookAt(path) != look)
            pending_.insert(path);
    if (!pending_.empty())
        quiet_.start();
}

void FileWatcherQt::settle() {
    // Emptied before the handlers run, so notices that come in later start a round of their own.
    const std::set<QString> changed = std::exchange(pending_, {});
    const QStringList watched = watcher_.files();
    for (const QString& path : changed) {
        const auto it = files_.find(path);
        if (it == files_.end())
            continue;
        const Look before = std::exchange(it->second, lookAt(path));
        // A file replaced by a rename is another file: its path has to be watched anew.
        if (watched.contains(path) && (!it->second.exists || it->second.inode != before.inode))
            watcher_.removePath(path);
        // Asked afresh because the path may just have been removed, or dropped by Qt when the file
        // vanished.
        if (it->second.exists && !watcher_.files().contains(path))
            watcher_.addPath(path);
        if (handler_)
            handler_(asGiven_[path]);
    }
}

} // namespace platform
