// Remote-control records injected through XTest into a private X screen: the pointer lands where
// xdotool says it is, and a window of the test receives keys, buttons, drags and wheel clicks.
#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/KavoraGlobal.h"
#include "mirroring/RemoteController.h"
#include "platform/linux/LinuxPlatform.h"
#include "support/XvfbServer.h"

using namespace kavora;

namespace {

// Packs the records back to back in the order given, with the last two fields zero, so one
// receiveData() call can carry several.
QByteArray bytesOf(std::initializer_list<std::pair<std::uint32_t, std::int32_t>> records) {
    QByteArray bytes;
    for (const auto& [type, value] : records)
        bytes += RemoteControlEvent{type, value, 0, 0}.toBytes();
    return bytes;
}

// What the test window saw, one event a line.
struct SeenEvent {
    std::uint8_t type;
    std::uint8_t detail;  // key code or button
    // Modifiers and buttons as they were just before the event, as X reports them: a button's own
    // press does not show it as held, its release does.
    std::uint16_t state;
    std::int16_t x, y;
};

// A 400 by 300 window in the top left corner with an X connection of its own. Events reach seen()
// only while waitFor() runs, so a test must wait for something before it looks at the list.
class TestWindow {
public:
    explicit TestWindow(const QString& display) {
        const QByteArray name = display.toLocal8Bit();
        connection_ = xcb_connect(name.constData(), nullptr);
        // xcb_connect returns an object even when it fails, so the destructor still has to release
        // it. ready() stays false and the test stops there.
        if (xcb_connection_has_error(connection_)) return;
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        window_ = xcb_generate_id(connection_);
        // The structure mask is what brings the map notice awaited below; the others bring the
        // input the tests look at.
        const std::uint32_t mask[] = {XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE |
                                      XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                      XCB_EVENT_MASK_POINTER_MOTION |
                                      XCB_EVENT_MASK_STRUCTURE_NOTIFY};
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 400, 300,
                          0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK,
                          mask);
        xcb_map_window(connection_, window_);
        xcb_flush(connection_);
        // X refuses the input focus to a window that is not yet viewable, so the map notice has to
        // come before the focus request.
        waitFor([](const SeenEvent& e) { return e.type == XCB_MAP_NOTIFY; });
        xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, window_, XCB_CURRENT_TIME);
        xcb_flush(connection_);
        ready_ = true;
    }
    ~TestWindow() {
        if (connection_) xcb_disconnect(connection_);
    }
    bool ready() const { return ready_; }
    xcb_connection_t* connection() const { return connection_; }

    // Collects events until pred holds for one of them, for at most timeoutMs.
    bool waitFor(const std::function<bool(const SeenEvent&)>& pred, int timeoutMs = 10000) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs) {
            // Empties the queue before the clock is looked at again. An event is stored before
            // pred sees it, so the match is in seen() too, while those behind it stay queued for
            // the next call.
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                const SeenEvent seen = describe(event);
                // xcb hands over ownership of each event; describe() has already copied what is
                // needed.
                std::free(event);
                seen_.push_back(seen);
                if (pred(seen)) return true;
            }
            QThread::msleep(5);
        }
        return false;
    }
    const std::vector<SeenEvent>& seen() const { return seen_; }

private:
    static SeenEvent describe(const xcb_generic_event_t* event) {
        // The top bit only marks events sent by another client, so it is masked off to compare
        // plain types. Types not listed below keep zeros in the other fields.
        SeenEvent s{std::uint8_t(event->response_type & 0x7f), 0, 0, 0, 0};
        switch (s.type) {
            case XCB_KEY_PRESS:
            case XCB_KEY_RELEASE:
            case XCB_BUTTON_PRESS:
            case XCB_BUTTON_RELEASE:
            case XCB_MOTION_NOTIFY: {
                // These share the layout of the key event.
                const auto* e = reinterpret_cast<const xcb_key_press_event_t*>(event);
                s.detail = e->detail;
                s.state = e->state;
                s.x = e->event_x;
                s.y = e->event_y;
                break;
            }
            default:
                break;
        }
        return s;
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t window_ = 0;
    bool ready_ = false;
    std::vector<SeenEvent> seen_;
};

// The keysym the key types at its first level.
xkb_keysym_t firstLevelSym(xcb_connection_t* c, std::uint8_t keycode) {
    // xkbcommon needs the extension set up on this connection before it can read the keyboard from
    // it.
    xkb_x11_setup_xkb_extension(c, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr,
                                nullptr);
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    // The keymap comes from the server under test, so its key codes are the ones the events carry.
    xkb_keymap* keymap = xkb_x11_keymap_new_from_device(
        context, c, xkb_x11_get_core_keyboard_device_id(c), XKB_KEYMAP_COMPILE_NO_FLAGS);
    xkb_keysym_t sym = XKB_KEY_NoSymbol;
    const xkb_keysym_t* syms = nullptr;
    // syms points into the keymap, so the value is copied out before the keymap is released. A key
    // without symbols gives XKB_KEY_NoSymbol.
    if (keymap && xkb_keymap_key_get_syms_by_level(keymap, keycode, 0, 0, &syms) > 0) sym = syms[0];
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
    return sym;
}

class RemoteControlXTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::XvfbServer::isInstalled()) GTEST_SKIP() << "no Xvfb";
        xvfb_ = std::make_unique<test::XvfbServer>();
        ASSERT_FALSE(xvfb_->display().isEmpty()) << "Xvfb did not start";
        KavoraGlobal::resetForTesting();
    }

    std::unique_ptr<RemoteController> controller() {
        RemoteController::Environment env;
        const QString display = xvfb_->display();
        env.makeInjector = [display] {
            QString error;
            auto injector = makeXTestInputInjector(display, &error);
            // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in
            // a lambda that returns one.
            EXPECT_TRUE(injector) << error.toStdString();
            return injector;
        };
        env.virtualDisplayRect = [] { return QRect(); };
        // The clock stands still, so the results do not depend on how fast the test runs.
        env.monotonicMs = [] { return std::int64_t(0); };
        env.hasConsent = [] { return true; };
        auto device = std::make_shared<Device>();
        device->setMHostIp("127.0.0.1");
        return std::make_unique<RemoteController>(device, env);
    }

    QPoint mouseLocation() {
        QString out;
        EXPECT_EQ(xvfb_->run("xdotool", {"getmouselocation"}, &out), 0) << out.toStdString();
        const QRegularExpressionMatch m = QRegularExpression("x:(\\d+) y:(\\d+)").match(out);
        // (-1, -1) is no place the pointer can be, so output that cannot be read fails the
        // comparison.
        return m.hasMatch() ? QPoint(m.captured(1).toInt(), m.captured(2).toInt()) : QPoint(-1, -1);
    }

    std::unique_ptr<test::XvfbServer> xvfb_;
};

}  // namespace

TEST_F(RemoteControlXTest, AbsoluteMovesPutThePointerThere) {
    if (QStandardPaths::findExecutable("xdotool").isEmpty()) GTEST_SKIP() << "no xdotool";
    auto rc = controller();
    struct Case {
        std::int32_t x, y;
        QPoint expected;
    };
    // Positions run from 0 to 11000 across each side of the screen: 2750 / 11000 * 1920 = 480 and
    // 8250 / 11000 * 1080 = 810.
    const Case cases[] = {
        {5500, 5500, {960, 540}},
        {2750, 8250, {480, 810}},
        {11, 11, {2, 1}},  // 1.92 and 1.08: the nearest whole pixels
    };
    for (const Case& c : cases) {
        rc->receiveData(bytesOf({{8, c.x}, {9, c.y}}));
        EXPECT_EQ(mouseLocation(), c.expected) << c.x << "," << c.y;
    }
    // 2 - 100 = -98 stops at 0, while 1 + 50 = 51 is on the screen and stays. This relies on the
    // last case having left the pointer at (2, 1).
    rc->receiveData(bytesOf({{6, -100}, {7, 50}}));  // relative, from (2, 1): clamped to the edge
    EXPECT_EQ(mouseLocation(), QPoint(0, 51));
}

TEST_F(RemoteControlXTest, AWindowReceivesTheCapitalAAsShiftAndA) {
    TestWindow window(xvfb_->display());
    ASSERT_TRUE(window.ready());
    auto rc = controller();
    // 550 / 11000 of 1920 by 1080 is (96, 54), inside the window.
    rc->receiveData(bytesOf({{8, 550}, {9, 550}}));  // into the window, where the focus is
    rc->receiveData(bytesOf({{13, 'A'}}));
    // Events arrive in order, and Shift has to be held while A goes down, so both presses are in
    // the list by the first release.
    ASSERT_TRUE(window.waitFor([](const SeenEvent& e) { return e.type == XCB_KEY_RELEASE; }));

    const SeenEvent* shift = nullptr;
    const SeenEvent* a = nullptr;
    for (const SeenEvent& e : window.seen()) {
        if (e.type != XCB_KEY_PRESS) continue;
        const xkb_keysym_t sym = firstLevelSym(window.connection(), e.detail);
        if (sym == XKB_KEY_Shift_L && !shift) shift = &e;
        if (sym == XKB_KEY_a && !a) a = &e;
    }
    ASSERT_TRUE(shift) << "no Shift press";
    ASSERT_TRUE(a) << "no press of the A key";
    // Both point into the same vector, so the lower address is the earlier event.
    EXPECT_LT(shift, a);
    EXPECT_TRUE(a->state & XCB_MOD_MASK_SHIFT);
}

TEST_F(RemoteControlXTest, AWindowSeesClicksDragsAndWheelClicks) {
    TestWindow window(xvfb_->display());
    ASSERT_TRUE(window.ready());
    auto rc = controller();
    rc->receiveData(bytesOf({{8, 550}, {9, 550}}));  // (96, 54)
    // Press, move and release in one buffer: 1100 / 11000 of the screen is (192, 108), so the
    // button comes up at another place than it went down.
    rc->receiveData(bytesOf({{5, 0x0100}, {8, 1100}, {9, 1100}, {4, 0x0100}}));
    rc->receiveData(bytesOf({{10, 48}}));  // 48 pixels down: two wheel clicks
    int wheelClicks = 0;
    ASSERT_TRUE(window.waitFor([&](const SeenEvent& e) {
        // X reports a turn of the wheel downwards as button 5. The count goes up last in the
        // condition, so other events do not touch it, and the second release ends the wait.
        return e.type == XCB_BUTTON_RELEASE && e.detail == 5 && ++wheelClicks == 2;
    })) << wheelClicks
        << " wheel clicks";

    // Pointers into seen() hold only as long as waitFor() adds nothing more to it.
    std::vector<const SeenEvent*> buttons, drags;
    for (const SeenEvent& e : window.seen()) {
        if (e.type == XCB_BUTTON_PRESS || e.type == XCB_BUTTON_RELEASE) buttons.push_back(&e);
        if (e.type == XCB_MOTION_NOTIFY && (e.state & XCB_BUTTON_MASK_1)) drags.push_back(&e);
    }
    // A press and a release for the left button, then the same for each of the two wheel clicks.
    ASSERT_EQ(buttons.size(), 6u);
    EXPECT_EQ(buttons[0]->type, XCB_BUTTON_PRESS);
    EXPECT_EQ(buttons[0]->detail, 1);
    EXPECT_EQ(QPoint(buttons[0]->x, buttons[0]->y), QPoint(96, 54));
    EXPECT_EQ(buttons[1]->type, XCB_BUTTON_RELEASE);
    EXPECT_EQ(buttons[1]->detail, 1);
    EXPECT_EQ(QPoint(buttons[1]->x, buttons[1]->y), QPoint(192, 108));
    for (int i = 2; i < 6; ++i)
        EXPECT_EQ(buttons[std::size_t(i)]->detail, 5);
    ASSERT_FALSE(drags.empty()) << "the move with the button held was no drag";
    EXPECT_EQ(QPoint(drags.back()->x, drags.back()->y), QPoint(192, 108));
}

// The most a receiver's record can ask for (2^31 - 1 pixels up) turns the wheel 100 times, not
// 89 million: the small scroll down behind it arrives.
TEST_F(RemoteControlXTest, AHugeScrollStopsAtAHundredWheelClicks) {
    TestWindow window(xvfb_->display());
    ASSERT_TRUE(window.ready());
    auto rc = controller();
    rc->receiveData(bytesOf({{8, 550}, {9, 550}}));
    // One click is 24 pixels, so without a limit the first record would be 2^31 / 24, about 89
    // million clicks. The second is a single click down, and its release shows that everything
    // before it has arrived.
    rc->receiveData(bytesOf({{10, INT32_MIN}, {10, 24}}));
    ASSERT_TRUE(window.waitFor(
        [](const SeenEvent& e) { return e.type == XCB_BUTTON_RELEASE && e.detail == 5; }));
    int up = 0;
    for (const SeenEvent& e : window.seen())
        up += e.type == XCB_BUTTON_PRESS && e.detail == 4;
    EXPECT_EQ(up, 100);
}
