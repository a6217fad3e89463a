#pragma once

#include "platform/services/FileWatcher.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>
#include <map>
#include <set>

namespace platform {

// Files watched through the desktop's file notices. Each file's folder is watched too: a file saved by
// rename or deleted and written again drops out of the file watch and is taken up again from there.
class FileWatcherQt : public QObject, public services::FileWatcher {
public:
    // Notices of one file closer together than quiet are one.
    explicit FileWatcherQt(int quietMilliseconds = 300);

    void watch(const std::vector<std::string>& paths) override;
    void setChangeHandler(std::function<void(const std::string&)> handler) override {
        handler_ = std::move(handler);
    }

private:
    // What tells one version of a file from another without reading it.
    struct Look {
        bool exists = false;
        qint64 size = 0;
        qint64 modified = 0;
        quint64 inode = 0;
        bool operator==(const Look&) const = default;
    };
    static Look lookAt(const QString& path);
    void fileNoticed(const QString& path);
    void folderNoticed(const QString& folder);
    void settle();

    QFileSystemWatcher watcher_;
    QTimer quiet_;
    std::map<QString, Look> files_;
    std::map<QString, std::string> asGiven_; // the path as the caller named it
    std::set<QString> pending_;
    std::function<void(const std::string&)> handler_;
};

} // namespace platform
