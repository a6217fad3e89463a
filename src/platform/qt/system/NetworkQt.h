#pragma once

#include "platform/services/Network.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace platform {

// The connection as NetworkManager reports it through QNetworkInformation. Without NetworkManager the
// state is unknown (never offline): other backends guess from routes, and a machine whose mail server is
// on its own network must not be told it is offline.
class NetworkQt : public services::Network {
public:
    NetworkQt();

    State state() const override;
    // Opens the desktop's network settings panel.
    bool startDiagnosis() override;

    // The program and arguments that open the network settings of a desktop named as in
    // XDG_CURRENT_DESKTOP; find answers a program's path, or nothing when it is not installed.
    static QStringList settingsCommand(const QString& currentDesktop,
                                       const std::function<QString(const QString&)>& find);

private:
    bool loaded_ = false;
};

} // namespace platform
