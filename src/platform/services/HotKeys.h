#pragma once

#include <functional>

namespace services {

// The four system-wide hot keys, Control+Super with M, S, H and P (ids 1 to 4).
class HotKeys {
public:
    virtual ~HotKeys() = default;

    // False when the desktop refused (another program holds the combination); tried again later.
    virtual bool registerHotKey(int id) = 0;
    virtual void unregisterHotKey(int id) = 0;
    virtual bool isRegistered(int id) const = 0;
    // Called on the main thread with the id of the pressed combination.
    virtual void setHandler(std::function<void(int id)> handler) = 0;
};

} // namespace services
