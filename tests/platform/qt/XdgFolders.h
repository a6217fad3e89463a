#pragma once

#include "TemporaryFolder.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <filesystem>
#include <map>
#include <string>

namespace testing_support {

// Throw-away XDG data and config folders, set in the environment for as long as this object lives.
class XdgFolders {
public:
    XdgFolders() {
        keepMimeDatabase();
        set("XDG_DATA_HOME", dataHome());
        set("XDG_DATA_DIRS", dataDir());
        set("XDG_CONFIG_HOME", configHome());
        set("XDG_CONFIG_DIRS", (folder_ / "etc-xdg").string());
        set("XDG_CURRENT_DESKTOP", "");
    }
    XdgFolders(const XdgFolders&) = delete;
    XdgFolders& operator=(const XdgFolders&) = delete;
    ~XdgFolders() {
        for (const auto& [name, value] : saved_) {
            if (value.isNull())
                qunsetenv(name.c_str());
            else
                qputenv(name.c_str(), value);
        }
    }

    void set(const char* name, const std::string& value) {
        if (!saved_.count(name))
            saved_[name] = qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray();
        qputenv(name, QByteArray::fromStdString(value));
    }

    std::string dataHome() const { return (folder_ / "home-data").string(); }
    std::string dataDir() const { return (folder_ / "system-data").string(); }
    std::string configHome() const { return (folder_ / "home-config").string(); }
    const std::filesystem::path& root() const { return folder_.path(); }

    // Writes a file below the temporary root, creating its folders; answers its absolute path.
    static QString write(const std::filesystem::path& path, const std::string& text) {
        std::filesystem::create_directories(path.parent_path());
        QFile file(QString::fromStdString(path.string()));
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(QByteArray::fromStdString(text));
        return QString::fromStdString(path.string());
    }
    QString application(const std::string& relative, const std::string& exec,
                        const std::string& extra = "") const {
        return write(std::filesystem::path(dataHome()) / "applications" / relative,
                     "[Desktop Entry]\nType=Application\nName=Test\nExec=" + exec + "\n" + extra);
    }

private:
    // Qt finds file types through the data folders too; without the system's database there it answers
    // differently from one test to the next.
    void keepMimeDatabase() const {
        const QString dirs = qEnvironmentVariable("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
        for (const auto& dir : dirs.split(':', Qt::SkipEmptyParts)) {
            const std::filesystem::path mime = dir.toStdString() + "/mime";
            if (std::filesystem::is_directory(mime)) {
                std::filesystem::create_directories(dataDir());
                std::filesystem::create_directory_symlink(mime, std::filesystem::path(dataDir()) / "mime");
                return;
            }
        }
    }

    TemporaryFolder folder_;
    std::map<std::string, QByteArray> saved_;
};

} // namespace testing_support
