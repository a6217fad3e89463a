/*
 * Reports whether the machine is on a network, as NetworkManager sees it through
 * QNetworkInformation, and opens the desktop's network settings when a diagnosis is asked for. The
 * two halves share no state: state() depends on the backend loaded in the constructor, while
 * startDiagnosis runs whatever settingsCommand picks for the current desktop.
 */
#include "platform/qt/system/NetworkQt.h"

#include <QNetworkInformation>
#include <QProcess>
#include <QStandardPaths>

namespace platform {

NetworkQt::NetworkQt() {
    loaded_ = QNetworkInformation::loadBackendByName(u"networkmanager") && QNetworkInformation::instance();
}

services::Network::State NetworkQt::state() const {
    const auto* information = loaded_ ? QNetworkInformation::instance() : nullptr;
    if (!information)
        return State::unknown;
    switch (information->reachability()) {
    case QNetworkInformation::Reachability::Disconnected:
        return State::offline;
    // Local and Site count as online too, so online means that some network is attached, not that
    // the internet can be reached.
    case QNetworkInformation::Reachability::Local:
    case QNetworkInformation::Reachability::Site:
    case QNetworkInformation::Reachability::Online:
        return State::online;
    case QNetworkInformation::Reachability::Unknown:
        break;
    }
    return State::unknown;
}

// With "ubuntu:GNOME" the KDE rows are skipped, and if find locates gnome-control-center in
// /usr/bin the result is that full path followed by "network". The list is empty when no candidate
// is found.
QStringList NetworkQt::settingsCommand(const QString& currentDesktop,
                                       const std::function<QString(const QString&)>& find) {
    struct Candidate {
        const char* desktop; // empty: any desktop
        const char* program;
        QStringList arguments;
    };
    // The first program found wins, so the row for any desktop has to stay last or it would hide
    // the ones below it.
    const Candidate candidates[] = {
        {"KDE", "systemsettings", {QStringLiteral("kcm_networkmanagement")}},
        {"KDE", "systemsettings5", {QStringLiteral("kcm_networkmanagement")}},
        {"GNOME", "gnome-control-center", {QStringLiteral("network")}},
        {"Unity", "gnome-control-center", {QStringLiteral("network")}},
        {"X-Cinnamon", "cinnamon-settings", {QStringLiteral("network")}},
        {"Budgie", "gnome-control-center", {QStringLiteral("network")}},
        {"", "nm-connection-editor", {}},
    };
    const QStringList desktops = currentDesktop.split(u':', Qt::SkipEmptyParts);
    for (const auto& c : candidates) {
        const QString name = QString::fromLatin1(c.desktop);
        if (!name.isEmpty() && !desktops.contains(name, Qt::CaseInsensitive))
            continue;
        const QString path = find(QString::fromLatin1(c.program));
        if (!path.isEmpty())
            return QStringList{path} + c.arguments;
    }
    return {};
}

bool NetworkQt::startDiagnosis() {
    const QStringList command =
        settingsCommand(qEnvironmentVariable("XDG_CURRENT_DESKTOP"),
                        [](const QString& p) { return QStandardPaths::findExecutable(p); });
    // The emptiness test has to come first, as front() needs an element. The detached program
    // keeps running after this one exits.
    return !command.isEmpty() && QProcess::startDetached(command.front(), command.mid(1));
}

} // namespace platform
