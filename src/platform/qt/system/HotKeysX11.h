#pragma once

#include "platform/qt/system/HotKeysBackend.h"

#include <QAbstractNativeEventFilter>
#include <map>
#include <memory>
#include <vector>
#include <xcb/xcb.h>

struct _XCBKeySymbols;

namespace platform {

// Passive key grabs on the root windows of Qt's own X connection; the presses arrive through Qt's native
// event filter and are swallowed there.
class HotKeysX11 : public HotKeysBackend, private QAbstractNativeEventFilter {
public:
    // Null when the application has no X connection.
    static std::unique_ptr<HotKeysX11> create(Events events);
    HotKeysX11(xcb_connection_t* connection, Events events);
    ~HotKeysX11() override;
    HotKeysX11(const HotKeysX11&) = delete;
    HotKeysX11& operator=(const HotKeysX11&) = delete;

    bool grab(int id) override;
    void release(int id) override;
    const char* unavailableReason() const override { return nullptr; }

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    std::vector<xcb_keycode_t> keycodesOf(int id) const;
    bool grabKeycodes(const std::vector<xcb_keycode_t>& keycodes);
    void ungrabKeycodes(const std::vector<xcb_keycode_t>& keycodes);
    void keyboardChanged(xcb_mapping_notify_event_t* event);

    xcb_connection_t* connection_;
    Events events_;
    _XCBKeySymbols* symbols_;
    std::vector<xcb_window_t> roots_;
    std::map<int, std::vector<xcb_keycode_t>> grabbed_; // id -> the keycodes grabbed for it
};

} // namespace platform
