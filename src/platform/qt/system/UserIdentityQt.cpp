/*
 * Answers who the user is from what the system and the desktop already store. The name comes from
 * the password entry of the current uid, with the USER variable as fallback. The address comes
 * from a fixed list of readers tried in order; each returns plain text, empty when it has nothing,
 * and one shared check decides whether that text counts, so a malformed value in one place just
 * passes the turn to the next.
 */
#include "platform/qt/system/UserIdentityQt.h"

#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

bool looksLikeAddress(const QString& text) {
    const auto at = text.indexOf(u'@');
    // A check of shape, not of validity: "a@b" passes, while "@b", "a@" and an empty text (indexOf
    // gives -1) fail.
    return at > 0 && at < text.size() - 1 && !text.contains(u' ') && !text.contains(u'\n');
}

QString kdeAddress() {
    const QString path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                         QStringLiteral("/emaildefaults");
    QSettings settings(path, QSettings::IniFormat);
    const QString profile =
        settings.value(QStringLiteral("Defaults/Profile"), QStringLiteral("Default")).toString();
    return settings.value(QStringLiteral("PROFILE_%1/EmailAddress").arg(profile)).toString().trimmed();
}

QString gitAddress() {
    const QString git = QStandardPaths::findExecutable(QStringLiteral("git"));
    if (git.isEmpty())
        return {};
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(git, {QStringLiteral("config"), QStringLiteral("--global"), QStringLiteral("--get"),
                        QStringLiteral("user.email")});
    // The caller blocks here, so git gets two seconds before it is killed. The empty result then
    // fails the address check like any other missing value.
    if (!process.waitForFinished(2000)) {
        process.kill();
        process.waitForFinished(500);
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

} // namespace

std::string UserIdentityQt::fullUserName() const {
    // getpwuid_r: getpwuid's result is one static record shared by every thread.
    passwd record{};
    passwd* entry = nullptr;
    std::vector<char> buffer(16384);
    if (getpwuid_r(getuid(), &record, buffer.data(), buffer.size(), &entry) != 0 || !entry)
        return qEnvironmentVariable("USER").toStdString();
    std::string gecos = entry->pw_gecos ? entry->pw_gecos : "";
    // Only the part before the first comma is the name: "Full Name,Room 5" gives "Full Name".
    // Without a comma find() returns npos and substr() keeps the whole text.
    gecos = gecos.substr(0, gecos.find(','));
    return gecos.empty() ? std::string(entry->pw_name) : gecos;
}

services::UserIdentity::OwnAddress UserIdentityQt::ownEmailAddress() const {
    const struct {
        QString (*read)();
        const char* source;
    } sources[] = {
        {kdeAddress, "your desktop's email settings"},
        {[] { return qEnvironmentVariable("EMAIL").trimmed(); }, "the EMAIL variable"},
        {gitAddress, "your git configuration"},
    };
    for (const auto& s : sources) {
        const QString address = s.read();
        if (looksLikeAddress(address))
            return {Status::found, address.toStdString(), s.source};
    }
    return {Status::noCard, {}, {}};
}

} // namespace platform
