// For measuring how soon a tray icon's menu is seen (measure-tray), to the millisecond:
//   x-paint-wait ICON_WINDOW   right-clicks the middle of the window through XTEST and prints the
//                              milliseconds until a newly mapped override-redirect window (the menu)
//                              shows more than its background; "-" when none did within 10 s
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <thread>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace {

using Clock = std::chrono::steady_clock;

// Takes over a reply from xcb, which the caller has to release with free(). A null reply, as xcb
// gives after an error, is fine here because unique_ptr doesn't call its deleter on null.
template <class T> std::unique_ptr<T, decltype(&std::free)> owned(T* p) {
    return {p, &std::free};
}

// Something is painted once the window holds a handful of colours, not one background.
bool painted(xcb_connection_t* c, xcb_window_t window) {
    // Null when the window is already gone, as when a menu closes between its map event and this
    // request.
    auto geometry = owned(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    if (!geometry || geometry->width == 0 || geometry->height == 0)
        return false;
    auto image = owned(xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, geometry->width, geometry->height, ~0u),
        nullptr));
    // A window that isn't viewable yet gives an error instead of an image, so main simply tries
    // again on its next turn. Depths of 24 and 32 both use four bytes a pixel, which the loop
    // below relies on.
    if (!image || image->depth < 24)
        return false;
    const auto* pixels = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(image.get()));
    const int count = xcb_get_image_data_length(image.get()) / 4;
    std::set<std::uint32_t> colours;
    // The top byte is padding or alpha, so 0xff202020 and 0x00202020 count as one colour. The scan
    // stops at the fourth colour instead of reading the whole image.
    for (int i = 0; i < count && colours.size() < 4; ++i)
        colours.insert(pixels[i] & 0xffffffu);
    return colours.size() >= 4;
}

void press(xcb_connection_t* c, std::uint8_t type, xcb_window_t root, std::int16_t x, std::int16_t y) {
    // For motion, detail 0 means absolute coordinates; for a button event it is the button number,
    // and 3 is the right one.
    xcb_test_fake_input(c, type, type == XCB_MOTION_NOTIFY ? 0 : 3, XCB_CURRENT_TIME, root, x, y, 0);
    // xcb buffers requests, so without the flush the input could sit in the client while the clock
    // runs.
    xcb_flush(c);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: x-paint-wait ICON_WINDOW\n", stderr);
        return 2;
    }
    const auto icon = static_cast<xcb_window_t>(std::strtoul(argv[1], nullptr, 0));
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    // xcb_connect doesn't return null on failure; the error has to be asked for.
    if (xcb_connection_has_error(c)) {
        std::fputs("x-paint-wait: no X display\n", stderr);
        return 1;
    }
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // Map events of the root's direct children come only after this selection, so it has to
    // precede the click.
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    auto geometry = owned(xcb_get_geometry_reply(c, xcb_get_geometry(c, icon), nullptr));
    auto at =
        owned(xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, icon, root, 0, 0), nullptr));
    if (!geometry || !at) {
        std::fputs("x-paint-wait: no such window\n", stderr);
        return 1;
    }
    // The icon may be nested in a tray window, so its origin is first translated to root
    // coordinates: origin 1000 and width 22 give 1011.
    const auto x = static_cast<std::int16_t>(at->dst_x + geometry->width / 2);
    const auto y = static_cast<std::int16_t>(at->dst_y + geometry->height / 2);
    press(c, XCB_MOTION_NOTIFY, root, x, y);
    // Gives the pointer's arrival time to take effect; the loop below then discards what it
    // caused, so a tooltip mapped on hover isn't taken for the menu.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    while (auto* e = xcb_poll_for_event(c))
        std::free(e);

    const Clock::time_point start = Clock::now();
    press(c, XCB_BUTTON_PRESS, root, x, y);
    press(c, XCB_BUTTON_RELEASE, root, x, y);
    xcb_window_t menu = XCB_WINDOW_NONE;
    while (Clock::now() - start < std::chrono::seconds(10)) {
        while (auto* e = xcb_poll_for_event(c)) {
            // The high bit marks events sent by another client through SendEvent; masking it
            // leaves the plain event type.
            if ((e->response_type & 0x7f) == XCB_MAP_NOTIFY) {
                auto* map = reinterpret_cast<xcb_map_notify_event_t*>(e);
                if (map->override_redirect && map->window != icon)
                    menu = map->window;
            }
            std::free(e);
        }
        // The window is remembered across turns, since it is usually mapped before it has been
        // drawn.
        if (menu != XCB_WINDOW_NONE && painted(c, menu)) {
            const auto ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            std::printf("%.0f\n", ms);
            xcb_disconnect(c);
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A time-out also exits with 0, so a caller has to read the output to tell it from a
    // measurement.
    std::puts("-");
    xcb_disconnect(c);
    return 0;
}
