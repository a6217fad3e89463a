#pragma once

namespace services {

// What the desktop's network service knows about the connection, and its settings.
class Network {
public:
    enum class State {
        online,  // some connection is up, even one that reaches only the local network
        offline, // the service says positively that no connection is up
        unknown, // no service answers, or it cannot tell
    };

    virtual ~Network() = default;

    virtual State state() const = 0;
    // Opens the desktop's network settings; false when this desktop has none we can open.
    virtual bool startDiagnosis() = 0;
};

} // namespace services
