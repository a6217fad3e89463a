// Runs under run-with-xvfb: the hot keys against a real X server, pressed with xdotool, competing with a
// second X client of our own.
#include "RecordingLog.h"
#include "platform/qt/system/HotKeysQt.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QProcess>
#include <QTimer>
#include <X11/keysym.h>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace {

using platform::HotKeysQt;
// Control plus Mod4, the modifier that the tests press as "super".
constexpr uint16_t controlSuper = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_4;
// The lock states a combination has to work under: none, Caps Lock, Num Lock (Mod2) and both. An X
// key grab matches the modifier state exactly, so each state needs a grab of its own.
constexpr uint16_t locks[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

// Another program on the same display, with a connection of its own.
class OtherClient {
public:
    // A separate connection makes this a different client to the X server; grabs conflict between
    // clients, not within one.
    OtherClient() : connection_(xcb_connect(nullptr, nullptr)) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    }
    ~OtherClient() { xcb_disconnect(connection_); }

    // Returns the first key that carries the symbol, or XCB_NO_SYMBOL (0) when there is none. The
    // list comes from the library's allocation and is freed here.
    xcb_keycode_t keycodeOf(xcb_keysym_t keysym) const {
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection_);
        xcb_keycode_t* list = xcb_key_symbols_get_keycode(symbols, keysym);
        xcb_keycode_t keycode = list ? list[0] : XCB_NO_SYMBOL;
        std::free(list);
        xcb_key_symbols_free(symbols);
        return keycode;
    }

    // Control+Super+the key with each of the given extra modifiers; true when every grab was granted.
    bool grab(xcb_keycode_t keycode, std::vector<uint16_t> extras = {0}) {
        bool granted = true;
        // Goes on after a refusal, so the variants that were granted stay held until ungrabAll.
        for (uint16_t extra : extras) {
            // The checked form together with xcb_request_check waits for the server's verdict, so
            // the grab is in force or refused when the method returns.
            auto cookie = xcb_grab_key_checked(connection_, 1, root_, controlSuper | extra, keycode,
                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
            if (xcb_generic_error_t* error = xcb_request_check(connection_, cookie)) {
                // XCB_ACCESS is the server's error for a combination that another client already
                // holds; a different error would mean that the request itself was wrong.
                EXPECT_EQ(error->error_code, XCB_ACCESS);
                granted = false;
                std::free(error);
            }
        }
        return granted;
    }
    void ungrabAll() {
        xcb_ungrab_key(connection_, XCB_GRAB_ANY, root_, XCB_MOD_MASK_ANY);
        // The ungrab has no reply and might still sit in the output buffer; without this, a
        // registration that follows on the other connection could still be refused.
        sync();
    }

    // The pointer query also reports the keyboard's modifiers, including the locks that are on.
    // Without a reply the result is 0.
    uint16_t modifierState() {
        auto* reply = xcb_query_pointer_reply(connection_, xcb_query_pointer(connection_, root_), nullptr);
        uint16_t mask = reply ? reply->mask : 0;
        std::free(reply);
        return mask;
    }

    // Gives one key the symbols of another, or none.
    void mapKey(xcb_keycode_t keycode, xcb_keysym_t keysym) {
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        // Read only to learn how many symbols the server keeps per key; the new row must have that
        // width.
        auto* mapping = xcb_get_keyboard_mapping_reply(
            connection_, xcb_get_keyboard_mapping(connection_, setup->min_keycode, 1), nullptr);
        // Every level of the key is blank except the first, so a keysym of XCB_NO_SYMBOL leaves
        // the key with no symbols at all.
        std::vector<xcb_keysym_t> symbols(mapping->keysyms_per_keycode, XCB_NO_SYMBOL);
        symbols[0] = keysym;
        xcb_change_keyboard_mapping(connection_, 1, keycode, mapping->keysyms_per_keycode, symbols.data());
        std::free(mapping);
        sync();
    }
    // Looks for a key whose symbols are all empty, from the highest keycode down, and returns
    // XCB_NO_SYMBOL if each key has one. The table is a flat array with one row per key: with
    // keycodes 8 to 255, count is 248 and row 247 stands for keycode 255.
    xcb_keycode_t unusedKeycode() {
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        int count = setup->max_keycode - setup->min_keycode + 1;
        auto* mapping = xcb_get_keyboard_mapping_reply(
            connection_, xcb_get_keyboard_mapping(connection_, setup->min_keycode, count), nullptr);
        const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(mapping);
        xcb_keycode_t unused = XCB_NO_SYMBOL;
        for (int i = count - 1; i >= 0 && unused == XCB_NO_SYMBOL; --i) {
            bool empty = true;
            for (int j = 0; j < mapping->keysyms_per_keycode; ++j)
                empty = empty && symbols[i * mapping->keysyms_per_keycode + j] == XCB_NO_SYMBOL;
            if (empty)
                unused = static_cast<xcb_keycode_t>(setup->min_keycode + i);
        }
        std::free(mapping);
        return unused;
    }

private:
    // Asks for something that has a reply and throws it away. The server handles a connection's
    // requests in order, so when the reply is here the earlier ones have taken effect.
    void sync() {
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }

    xcb_connection_t* connection_;
    xcb_window_t root_;
};

// Blocks until xdotool has exited. A failed ASSERT leaves only this helper, not the test that
// called it.
void xdotool(const QStringList& arguments) {
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), arguments), 0)
        << arguments.join(' ').toStdString();
}

class X11HotKeys : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        // Quitting the loop lets press() return as soon as an id arrives, without waiting for the
        // retry timer.
        keys.setHandler([this](int id) {
            pressed.push_back(id);
            loop.quit();
        });
    }
    // Runs after a failed assertion too, so a test that stops early does not leave the rival's
    // grabs in place.
    void TearDown() override { other.ungrabAll(); }

    // Presses the combination, again each second while nothing arrives, until the handler is called or
    // 10 s have passed; returns the ids that arrived.
    std::vector<int> press(const QString& combination) {
        pressed.clear();
        // Has no slot of its own: the loop below just looks whether it is still running. The retry
        // timer wakes that loop once a second, so the end of the 10 s may be noticed up to a
        // second late.
        QTimer deadline;
        deadline.setSingleShot(true);
        deadline.start(10000);
        QTimer retry;
        QObject::connect(&retry, &QTimer::timeout, &loop, &QEventLoop::quit);
        while (pressed.empty() && deadline.isActive()) {
            xdotool({QStringLiteral("key"), combination});
            retry.start(1000);
            loop.exec();
        }
        return pressed;
    }

    // Declared before keys, which is constructed with it, and therefore destroyed after it.
    testing_support::RecordingLog log;
    HotKeysQt keys{log, HotKeysQt::currentPlatformName(), false};
    OtherClient other;
    QEventLoop loop;
    std::vector<int> pressed;
};

TEST_F(X11HotKeys, EachCombinationReachesTheHandlerWithItsId) {
    // 0 and 5 lie just outside the valid ids 1 to 4.
    EXPECT_FALSE(keys.registerHotKey(0));
    EXPECT_FALSE(keys.registerHotKey(5));
    for (int id = 1; id <= 4; ++id) {
        EXPECT_TRUE(keys.registerHotKey(id));
        EXPECT_TRUE(keys.isRegistered(id));
    }
    const struct {
        const char* combination;
        int id;
    } cases[] = {{"ctrl+super+m", 1}, {"ctrl+super+s", 2}, {"ctrl+super+h", 3}, {"ctrl+super+p", 4}};
    // Comparing the whole list also fails when one press is delivered twice or under a second id.
    for (const auto& c : cases)
        EXPECT_EQ(press(QString::fromLatin1(c.combination)), std::vector<int>{c.id}) << c.combination;
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(X11HotKeys, LockKeysDoNotStopTheCombination) {
    ASSERT_TRUE(keys.registerHotKey(3));
    const struct {
        const char* lockKey;
        uint16_t mask;
    } cases[] = {{"Num_Lock", XCB_MOD_MASK_2}, {"Caps_Lock", XCB_MOD_MASK_LOCK}};
    for (const auto& c : cases) {
        xdotool({QStringLiteral("key"), QString::fromLatin1(c.lockKey)});
        // Asks the server whether the lock is really on; if it were not, the press below would
        // prove nothing.
        ASSERT_TRUE(other.modifierState() & c.mask) << c.lockKey << " did not lock";
        EXPECT_EQ(press(QStringLiteral("ctrl+super+h")), std::vector<int>{3}) << c.lockKey;
        // The lock state belongs to the server, not to this test, so it is switched off again
        // before the next case or test.
        xdotool({QStringLiteral("key"), QString::fromLatin1(c.lockKey)});
        ASSERT_FALSE(other.modifierState() & c.mask);
    }
}

TEST_F(X11HotKeys, ACombinationHeldByAnotherClientIsRefusedWithoutKeepingAnyGrab) {
    xcb_keycode_t s = other.keycodeOf(XK_s);
    // Holds just the variant without locks, so one of the four grabs behind the hot key is refused
    // and the others are free.
    ASSERT_TRUE(other.grab(s));
    EXPECT_FALSE(keys.registerHotKey(2));
    EXPECT_FALSE(keys.isRegistered(2));
    // The lock variants were granted to us before the refusal; they must have been given back.
    EXPECT_TRUE(other.grab(s, {XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2}));
    EXPECT_TRUE(log.lines.empty()) << "a refusal is not reported";

    other.ungrabAll(); // the next tick's try succeeds
    EXPECT_TRUE(keys.registerHotKey(2));
    EXPECT_EQ(press(QStringLiteral("ctrl+super+s")), std::vector<int>{2});
}

TEST_F(X11HotKeys, UnregisterReleasesTheCombination) {
    xcb_keycode_t h = other.keycodeOf(XK_h);
    ASSERT_TRUE(keys.registerHotKey(3));
    // Shows that the hot key really holds the combination, so that the grab after unregistering
    // means something.
    EXPECT_FALSE(other.grab(h));
    keys.unregisterHotKey(3);
    EXPECT_FALSE(keys.isRegistered(3));
    // Asks for all four lock states, as one variant left behind would block only its own.
    EXPECT_TRUE(other.grab(h, {locks, locks + 4}));
}

TEST_F(X11HotKeys, ALetterMovedToAnotherKeyIsGrabbedThere) {
    xcb_keycode_t oldKey = other.keycodeOf(XK_m);
    xcb_keycode_t newKey = other.unusedKeycode();
    ASSERT_NE(newKey, XCB_NO_SYMBOL);
    ASSERT_TRUE(keys.registerHotKey(1));

    // The new key gets the letter before the old one loses it, so there is no moment when no key
    // carries it.
    other.mapKey(newKey, XK_m);
    other.mapKey(oldKey, XCB_NO_SYMBOL);
    // press() runs the event loop, which gives the hot keys their chance to hear of the new
    // layout, and xdotool looks the letter up where it is now.
    EXPECT_EQ(press(QStringLiteral("ctrl+super+m")), std::vector<int>{1});
    EXPECT_TRUE(keys.isRegistered(1));
    EXPECT_TRUE(other.grab(oldKey, {locks, locks + 4})) << "the old key is still held";
    other.ungrabAll();

    // The layout lives in the server and would carry over into later tests, so both keys are given
    // back their letter or their blank.
    other.mapKey(newKey, XCB_NO_SYMBOL);
    other.mapKey(oldKey, XK_m);
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
