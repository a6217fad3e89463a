#include "platform/qt/system/HotKeysX11.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <X11/keysym.h>
#include <algorithm>
#include <cstdlib>
#include <xcb/xcb_keysyms.h>

namespace platform {

namespace {

constexpr uint16_t hotKeyModifiers = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_4; // Control+Super
// NumLock (Mod2) and CapsLock must not stop the combination, so each is grabbed in all four states.
constexpr uint16_t ignoredModifiers[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                         XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
constexpr uint16_t keyboardModifiers = 0xff; // Shift, Lock, Control, Mod1 to Mod5: no buttons, no group

xcb_keysym_t keysymOf(int id) {
    // The Latin letters' keysyms are their lower-case ASCII codes (XK_a to XK_z).
    static_assert(XK_m == 'm' && XK_s == 's' && XK_h == 'h' && XK_p == 'p');
    return static_cast<xcb_keysym_t>(hotKeyInfo(id)->letter);
}

} // namespace

std::unique_ptr<HotKeysX11> HotKeysX11::create(Events events) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return nullptr;
    return std::make_unique<HotKeysX11>(x11->connection(), std::move(events));
}

HotKeysX11::HotKeysX11(xcb_connection_t* connection, Events events)
    : connection_(connection), events_(std::move(events)), symbols_(xcb_key_symbols_alloc(connection)) {
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem; xcb_screen_next(&it))
        roots_.push_back(it.data->root);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

HotKeysX11::~HotKeysX11() {
    if (auto* app = QCoreApplication::instance())
        app->removeNativeEventFilter(this);
    for (const auto& [id, keycodes] : grabbed_)
        ungrabKeycodes(keycodes);
    xcb_flush(connection_);
    xcb_key_symbols_free(symbols_);
}

std::vector<xcb_keycode_t> HotKeysX11::keycodesOf(int id) const {
    std::vector<xcb_keycode_t> keycodes;
    if (xcb_keycode_t* list = xcb_key_symbols_get_keycode(symbols_, keysymOf(id))) {
        for (xcb_keycode_t* k = list; *k != XCB_NO_SYMBOL; ++k)
            keycodes.push_back(*k);
        std::free(list);
    }
    return keycodes;
}

// All or nothing: when any grab is refused (BadAccess: another client holds it), the ones that were
// granted are released again. Ungrabbing only ever releases this client's own grabs.
bool HotKeysX11::grabKeycodes(const std::vector<xcb_keycode_t>& keycodes) {
    std::vector<xcb_void_cookie_t> cookies;
    for (xcb_window_t root : roots_)
        for (xcb_keycode_t keycode : keycodes)
            for (uint16_t extra : ignoredModifiers)
                cookies.push_back(xcb_grab_key_checked(connection_, 1, root, hotKeyModifiers | extra, keycode,
                                                       XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    bool granted = !keycodes.empty();
    for (xcb_void_cookie_t cookie : cookies) {
        if (xcb_generic_error_t* error = xcb_request_check(connection_, cookie)) {
            granted = false;
            std::free(error);
        }
    }
    if (!granted)
        ungrabKeycodes(keycodes);
    xcb_flush(connection_);
    return granted;
}

void HotKeysX11::ungrabKeycodes(const std::vector<xcb_keycode_t>& keycodes) {
    for (xcb_window_t root : roots_)
        for (xcb_keycode_t keycode : keycodes)
            for (uint16_t extra : ignoredModifiers)
                xcb_ungrab_key(connection_, keycode, root, hotKeyModifiers | extra);
}

bool HotKeysX11::grab(int id) {
    if (grabbed_.count(id))
        return true;
    std::vector<xcb_keycode_t> keycodes = keycodesOf(id);
    if (!grabKeycodes(keycodes))
        return false;
    grabbed_[id] = std::move(keycodes);
    return true;
}

void HotKeysX11::release(int id) {
    auto it = grabbed_.find(id);
    if (it == grabbed_.end())
        return;
    ungrabKeycodes(it->second);
    xcb_flush(connection_);
    grabbed_.erase(it);
}

bool HotKeysX11::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t")
        return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    switch (event->response_type & ~0x80) {
    case XCB_KEY_PRESS: {
        auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
        uint16_t modifiers = press->state & keyboardModifiers & ~(XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2);
        if (modifiers != hotKeyModifiers)
            return false;
        for (const auto& [id, keycodes] : grabbed_) {
            if (std::find(keycodes.begin(), keycodes.end(), press->detail) != keycodes.end()) {
                events_.pressed(id);
                return true;
            }
        }
        return false;
    }
    case XCB_MAPPING_NOTIFY:
        keyboardChanged(reinterpret_cast<xcb_mapping_notify_event_t*>(event));
        return false; // Qt keeps its own keymap up to date from the same event
    default:
        return false;
    }
}

// The letters may now sit on other keys: grab the held ids again where they are now. An id whose new
// keys another client holds is given up, so that the next tick asks for it again.
void HotKeysX11::keyboardChanged(xcb_mapping_notify_event_t* event) {
    if (event->request != XCB_MAPPING_KEYBOARD && event->request != XCB_MAPPING_MODIFIER)
        return;
    xcb_refresh_keyboard_mapping(symbols_, event);
    std::vector<int> lost;
    for (auto& [id, keycodes] : grabbed_) {
        std::vector<xcb_keycode_t> now = keycodesOf(id);
        if (now == keycodes)
            continue;
        ungrabKeycodes(keycodes);
        keycodes.clear();
        if (grabKeycodes(now))
            keycodes = std::move(now);
        else
            lost.push_back(id);
    }
    xcb_flush(connection_);
    for (int id : lost) {
        grabbed_.erase(id);
        events_.lost(id);
    }
}

} // namespace platform
