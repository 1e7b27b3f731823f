// The pointer sender: its datagram by table, then the real thing on a private X screen of its
// own, where xdotool moves the pointer and a blank root cursor hides it.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QtEndian>

#include "core/Timings.h"
#include "mirroring/CursorSession.h"
#include "platform/AsyncUdpSocket.h"
#include "platform/PointerTracker.h"
#include "platform/SerialQueue.h"
#include "platform/linux/LinuxPlatform.h"
#include "support/DatagramRecorder.h"
#include "support/TestUtil.h"
#include "support/XvfbServer.h"

using namespace kavora;

namespace {

// One table row: the pointer and its display in the same desktop coordinates, and the x and y that
// the datagram must carry for the receiver's 1920 x 1080 frame.
struct CursorCase {
    const char* why;
    QPointF pointer;
    QRect screen;
    std::int32_t x, y;
};

// The rows fit "scale, add 0.5, drop the fraction", with y measured up from the display's bottom
// edge. For {1, 719} on 1280 x 720 the scale is 1.5: x is 1.5 + 0.5 = 2, and y is (720 - 719) *
// 1.5 + 0.5 = 2. The last row pins the rounding below zero: -10 + 0.5 = -9.5 becomes -9, where
// rounding down would give -10.
const CursorCase kCursorCases[] = {
    {"top-left corner: y counts from the bottom", {0, 0}, {0, 0, 1920, 1080}, 0, 1080},
    {"middle of a full-HD display", {960, 540}, {0, 0, 1920, 1080}, 960, 540},
    {"scaled up from 1280 x 720, halves rounded up", {640, 360}, {0, 0, 1280, 720}, 960, 540},
    {"near the bottom-left", {1, 719}, {0, 0, 1280, 720}, 2, 2},
    {"scaled down from 3840 x 2160", {3839, 0}, {0, 0, 3840, 2160}, 1920, 1080},
    {"a display right of another", {1920 + 640, 360}, {1920, 0, 1280, 720}, 960, 540},
    {"left of the display: negative", {-10, 1080}, {0, 0, 1920, 1080}, -9, 0},
};

}  // namespace

TEST(CursorSession, DatagramScalesThePointerToTheReceiversFrame) {
    for (const CursorCase& c : kCursorCases) {
        SCOPED_TRACE(c.why);
        const QByteArray d = CursorSession::cursorDatagram(c.pointer, true, c.screen);
        // Fatal on purpose: the reads below go up to byte 15, so a shorter datagram must end the
        // test first.
        ASSERT_EQ(d.size(), 32);
        const auto* p = reinterpret_cast<const uchar*>(d.constData());
        EXPECT_EQ(qFromLittleEndian<std::int32_t>(p + 8), c.x);
        EXPECT_EQ(qFromLittleEndian<std::int32_t>(p + 12), c.y);
        // With the eight coordinate bytes blanked, one comparison covers the rest: 29 29 at the
        // front, 01 at byte 4 for a visible pointer, and zeros elsewhere. 10 + 54 hex digits are
        // the 32 bytes.
        QByteArray rest = d;
        rest.replace(8, 8, QByteArray(8, '\0'));
        EXPECT_EQ(rest.toHex(), QByteArray("2929000001") + QByteArray(54, '0'));
    }
    EXPECT_EQ(CursorSession::cursorDatagram({1, 1}, false, {0, 0, 1920, 1080}).at(4), 0);
    // A display without width offers no scale to compute, so the result is an empty array and not
    // a datagram.
    EXPECT_TRUE(CursorSession::cursorDatagram({1, 1}, true, {0, 0, 0, 1080}).isEmpty());
}

namespace {

// Sets the root window's cursor to a blank one (mask all clear), which hides the pointer.
bool hidePointer(const QString& display) {
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(display.toLocal8Bit().constData(), &screenNumber);
    // xcb_connect reports failure through the connection's error state, not with a null pointer,
    // and even a failed connection has to be released with xcb_disconnect.
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    // Depth 1, because X cursors are built from bitmaps. A new pixmap's contents are undefined, so
    // it needs the fill below before it can serve as a mask.
    xcb_create_pixmap(c, 1, pixmap, screen->root, 1, 1);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    const uint32_t black = 0;
    xcb_create_gc(c, gc, pixmap, XCB_GC_FOREGROUND, &black);
    const xcb_rectangle_t all{0, 0, 1, 1};
    xcb_poly_fill_rectangle(c, pixmap, gc, 1, &all);
    const xcb_cursor_t cursor = xcb_generate_id(c);
    // The same cleared bitmap is both source and mask. A zero mask bit leaves its pixel undrawn,
    // so the colours do not matter.
    xcb_create_cursor(c, cursor, pixmap, pixmap, 0, 0, 0, 0, 0, 0, 0, 0);
    xcb_change_window_attributes(c, screen->root, XCB_CW_CURSOR, &cursor);
    // Freeing the id here is fine: the server keeps the cursor itself for as long as the root
    // window uses it.
    xcb_free_cursor(c, cursor);
    xcb_free_gc(c, gc);
    xcb_free_pixmap(c, pixmap);
    // The requests above may still sit in xcb's buffer. Waiting for this reply sends them and
    // proves that the server has handled them, so the cursor is already set when the function
    // returns.
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));  // a round trip
    xcb_disconnect(c);
    return true;
}

struct Sent {
    std::int32_t x, y;
    bool visible;
};

// Reads the fields at the offsets that the table test pins: visibility at byte 4, x at 8, y at 12.
// The datagram must hold at least 16 bytes.
Sent decode(const QByteArray& d) {
    const auto* p = reinterpret_cast<const uchar*>(d.constData());
    return {qFromLittleEndian<std::int32_t>(p + 8), qFromLittleEndian<std::int32_t>(p + 12),
            p[4] == 1};
}

}  // namespace

TEST(CursorSession, SendsThePointerOfAnXScreenUntilStopped) {
    if (!test::XvfbServer::isInstalled()) GTEST_SKIP() << "no Xvfb";
    test::XvfbServer xvfb("1280x720x24");
    ASSERT_FALSE(xvfb.display().isEmpty());
    QString error;
    auto tracker = makeX11PointerTracker(xvfb.display(), &error);
    ASSERT_TRUE(tracker) << error.toStdString();

    test::DatagramRecorder datagrams;
    AsyncUdpSocket socket(&datagrams, std::make_shared<SerialQueue>("cursor-test"));
    // Port 0 lets the system choose a free port, so the socket must be bound before localPort() is
    // handed to the session.
    ASSERT_TRUE(socket.bindToPort(0, {"127.0.0.1", false}));
    socket.beginReceiving();

    // The pointer is placed before the session starts, so that the first expected position does
    // not depend on where the X server put it.
    ASSERT_EQ(xvfb.run("xdotool", {"mousemove", "640", "360"}), 0);
    CursorSession session("127.0.0.1", socket.localPort(), std::move(tracker));
    // The size is expected before start(), so it has to be known from construction.
    EXPECT_EQ(session.screenWidth(), 1280);
    EXPECT_EQ(session.screenHeight(), 720);
    session.start();
    // Looks at the newest datagram only. Earlier ones may still show the previous position or
    // cursor, since sampling goes on while xdotool and hidePointer work.
    auto lastIs = [&](std::int32_t x, std::int32_t y, bool visible) {
        return test::waitUntil([&] {
            const auto all = datagrams.all();
            if (all.empty()) return false;
            const Sent s = decode(all.back());
            return s.x == x && s.y == y && s.visible == visible;
        });
    };
    EXPECT_TRUE(lastIs(960, 540, true));
    ASSERT_EQ(xvfb.run("xdotool", {"mousemove", "0", "719"}), 0);
    EXPECT_TRUE(lastIs(0, 2, true));  // one pixel above the bottom edge: 1.5 + 0.5
    ASSERT_TRUE(hidePointer(xvfb.display()));
    EXPECT_TRUE(lastIs(0, 2, false));
    for (const QByteArray& d : datagrams.all())
        ASSERT_EQ(d.size(), 32);

    session.stop();
    const std::size_t sent = datagrams.count();
    // Five send intervals are long enough for several more datagrams if the session were still
    // sending. The count is taken once stop() has returned.
    test::spin(int(5 * Timings::current().cursorSendInterval));
    EXPECT_EQ(datagrams.count(), sent);
}

namespace {

// A pointer that never moves and is always visible, inside a 100 x 100 display. It gives the
// session something to send without an X server.
struct Still : PointerTracker {
    std::optional<QPointF> pointerLocation() override { return QPointF(1, 1); }
    bool cursorVisible() override { return true; }
    QList<QRect> displayBounds() override { return {QRect(0, 0, 100, 100)}; }
};

}  // namespace

TEST(CursorSession, SendsNothingToAPortOutOfRange) {
    test::DatagramRecorder datagrams;
    AsyncUdpSocket socket(&datagrams, std::make_shared<SerialQueue>("cursor-test"));
    ASSERT_TRUE(socket.bindToPort(0, {"127.0.0.1", false}));
    socket.beginReceiving();
    // The low 16 bits of 65536 + port would be the listening port.
    CursorSession session("127.0.0.1", 65536 + socket.localPort(), std::make_unique<Still>());
    session.start();
    // Time for about five datagrams. With a listening port of 40000 the session was given 105536,
    // and cutting that to 16 bits would bring them to the recorder.
    test::spin(int(5 * Timings::current().cursorSendInterval));
    session.stop();
    EXPECT_EQ(datagrams.count(), 0u);
}

// Started and stopped again and again from the test's thread while its queue samples and sends:
// ThreadSanitizer watches the hand-over.
TEST(CursorSessionThreads, StartsAndStopsWhileItSends) {
    test::DatagramRecorder datagrams;
    AsyncUdpSocket socket(&datagrams, std::make_shared<SerialQueue>("cursor-test"));
    ASSERT_TRUE(socket.bindToPort(0, {"127.0.0.1", false}));
    socket.beginReceiving();
    CursorSession session("127.0.0.1", socket.localPort(), std::make_unique<Still>());
    for (int round = 1; round <= 3; ++round) {
        session.start();
        session.start();  // a second start changes nothing
        // Counted after the start, so each round needs at least one new datagram, and those of
        // earlier rounds cannot satisfy the wait.
        const std::size_t before = datagrams.count();
        ASSERT_TRUE(test::waitUntil([&] { return datagrams.count() > before; })) << round;
        session.stop();
    }
}
