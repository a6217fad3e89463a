#pragma once

#include <functional>

namespace platform {

// One way of holding system-wide key combinations (an X11 key grab, a desktop portal session). Ids are
// those of services::HotKeys. Everything runs on the main thread.
class HotKeysBackend {
public:
    struct Events {
        std::function<void(int id)> pressed; // the combination of a held id was pressed
        std::function<void(int id)> lost;    // a held id was taken away (the keyboard changed, the desktop
                                             // closed the session); it may be asked for again
    };

    virtual ~HotKeysBackend() = default;

    // False while the combination cannot be held now (taken by another program, still being set up).
    virtual bool grab(int id) = 0;
    virtual void release(int id) = 0;
    // Set once it is known that this backend will never hold anything, with the reason.
    virtual const char* unavailableReason() const = 0;
};

// The keysym letter and the shortcut name of each id, 1 to 4; nullptr outside.
struct HotKeyInfo {
    char letter;
    const char* name;
    const char* description;
};
const HotKeyInfo* hotKeyInfo(int id);

} // namespace platform
