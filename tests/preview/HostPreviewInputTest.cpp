#include <gtest/gtest.h>

#include <QStringList>
#include <memory>

#include "fakereceiver/FakeCommandPort.h"
#include "platform/AsyncSocket.h"
#include "preview/HostPreviewInput.h"
#include "preview/HostPreviewStreamCommands.h"
#include "preview/HostPreviewTouchSpace.h"
#include "support/LogCapture.h"
#include "support/SocketRecorder.h"
#include "support/TestUtil.h"

using namespace kavora;
using kavora::fake::FakeCommandPort;
using kavora::test::LogCapture;
using kavora::test::SocketRecorder;

namespace {

const QSizeF kLandscape(960, 540);
const QSizeF kPortrait(405, 720);

struct MapCase {
    const char* name;
    QSizeF view;
    QPointF point;
    std::optional<TouchPoint> mapped;
};
const MapCase kMapCases[] = {
    {"landscape centre", kLandscape, {480, 270}, TouchPoint{640, 360}},
    {"landscape bottom left", kLandscape, {0, 540}, TouchPoint{0, 720}},
    {"landscape top right", kLandscape, {960, 0}, TouchPoint{1280, 0}},
    {"landscape top left", kLandscape, {0, 0}, TouchPoint{0, 0}},
    {"landscape bottom right", kLandscape, {960, 540}, TouchPoint{1280, 720}},
    // The portrait window maps onto the same space, each axis on its own.
    {"portrait centre", kPortrait, {202.5, 360}, TouchPoint{640, 360}},
    {"portrait bottom left", kPortrait, {0, 720}, TouchPoint{0, 720}},
    {"portrait top right", kPortrait, {405, 0}, TouchPoint{1280, 0}},
    {"fractions truncate", kLandscape, {1, 1}, TouchPoint{1, 1}},  // 1.333.., 1.333..
    {"truncated toward zero", kLandscape, {-0.5, -0.5}, TouchPoint{0, 0}},
    {"outside is not clamped", kLandscape, {-30, 600}, TouchPoint{-40, 800}},
    {"zero width", {0, 540}, {0, 0}, std::nullopt},
    {"zero height", {960, 0}, {0, 0}, std::nullopt},
};

struct TextCase {
    const char* name;
    QByteArray bytes;
    QByteArray expected;
};

}  // namespace

TEST(HostPreviewTouchSpace, MapsTheContentViewOntoTheTouchSpace) {
    for (const MapCase& c : kMapCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(touchSpacePoint(c.point, c.view), c.mapped);
    }
}

TEST(HostPreviewTouchSpace, CommandTexts) {
    const TextCase cases[] = {
        {"press", touchCommand(kTouchPress, {640, 360}), "MIRRORTOUCHEVENT\r\n0\r\n{640,360}\r\n"},
        {"release outside", touchCommand(kTouchRelease, {-40, 800}),
         "MIRRORTOUCHEVENT\r\n1\r\n{-40,800}\r\n"},
        {"move", touchCommand(kTouchMove, {1280, 0}), "MIRRORTOUCHEVENT\r\n2\r\n{1280,0}\r\n"},
        {"long press", longPressCommand({0, 720}),
         "SWICHEVENT\r\n1\r\n\r\nTOUCHLOGNPRESS\r\n{0,720}\r\n"},
        {"back", keyEventCommand(KEYCODE_BACK), "KEYEVENT\r\n4\r\n\r\n"},
        {"home", keyEventCommand(KEYCODE_HOME), "KEYEVENT\r\n3\r\n\r\n"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.bytes, c.expected);
    }
}

TEST(HostPreviewTouchSpace, OnlyThreeKeysAreMapped) {
    const struct {
        std::int16_t mac;
        std::optional<std::int16_t> receiver;
    } cases[] = {
        {36, 66},            // Return
        {51, 67},            // Delete (backspace)
        {117, 112},          // Forward Delete
        {0, std::nullopt},   // a letter arrives as text
        {76, std::nullopt},  // keypad Enter is not one of them
        {-1, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mac);
        EXPECT_EQ(receiverKeyCodeForMacKeyCode(c.mac), c.receiver);
    }
}

namespace {

// An input handler whose connection goes to the fake receiver's command port, on a clock the
// test sets. Commands are compared after a marker command has arrived, so that "nothing more was
// sent" needs no waiting.
struct HostPreviewInputTest : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(fake.listen("127.0.0.1", 0));
        socket = std::make_unique<AsyncSocket>(&rec);
        ASSERT_TRUE(socket->connectToHost("127.0.0.1", fake.port()));
        ASSERT_TRUE(test::waitUntil([&] { return rec.isConnected(); }));
    }
    void TearDown() override {
        socket.reset();
        test::spin(20);
    }
    HostPreviewInput::Hooks hooks() {
        HostPreviewInput::Hooks h;
        h.socket = [this] { return socket.get(); };
        h.clockMs = [this] { return now; };
        h.toolbarGate = [this](const QString& identifier) {
            gateAsked << identifier;
            return gateOpen;
        };
        h.stopWhenMouseOut = [this] { ++mouseOutChecks; };
        h.beep = [this] { ++beeps; };
        return h;
    }
    // Everything the receiver got since the last call, the marker left out.
    QList<QByteArray> received() {
        const QByteArray marker = "KEYEVENT\r\n-7\r\n\r\n";
        socket->writeData(marker, AsyncSocket::kNoTimeout, -7);
        EXPECT_TRUE(test::waitUntil([&] {
            return !fake.recording().messages().isEmpty() &&
                   fake.recording().messages().constLast() == marker;
        }));
        QList<QByteArray> messages = fake.recording().messages();
        messages.removeLast();
        fake.recording().clear();
        return messages;
    }
    // The write tags since the last call, the markers left out.
    QList<long> writeTags() {
        QList<long> tags = rec.writeTags().mid(tagsSeen);
        tagsSeen = rec.writeTags().size();
        tags.removeAll(-7);
        return tags;
    }

    FakeCommandPort fake;
    SocketRecorder rec;
    std::unique_ptr<AsyncSocket> socket;
    double now = 0;
    bool gateOpen = true;
    QStringList gateAsked;
    int mouseOutChecks = 0;
    int beeps = 0;
    qsizetype tagsSeen = 0;
};

}  // namespace

TEST_F(HostPreviewInputTest, TouchesArriveByteExactWithTheirTag) {
    HostPreviewInput input(hooks());
    input.setAllowControl(true);
    input.mouseDown({480, 270}, kLandscape);
    EXPECT_TRUE(input.isBeingManipulated());
    input.mouseMoved({481.5, 271}, kLandscape);
    input.mouseUp({-30, 600}, kLandscape);  // released outside the window
    EXPECT_FALSE(input.isBeingManipulated());
    input.mouseDown({0, 0}, kLandscape);
    input.rightMouseUp({0, 540}, kLandscape);
    EXPECT_FALSE(input.isBeingManipulated());
    EXPECT_EQ(received(), (QList<QByteArray>{
                              "MIRRORTOUCHEVENT\r\n0\r\n{640,360}\r\n",
                              "MIRRORTOUCHEVENT\r\n2\r\n{642,361}\r\n",
                              "MIRRORTOUCHEVENT\r\n1\r\n{-40,800}\r\n",
                              "MIRRORTOUCHEVENT\r\n0\r\n{0,0}\r\n",
                              "SWICHEVENT\r\n1\r\n\r\n",  // the long press is one write
                              "TOUCHLOGNPRESS\r\n{0,720}\r\n",
                          }));
    EXPECT_TRUE(test::waitUntil([&] { return rec.writeTags().size() == 6; }));
    EXPECT_EQ(writeTags(), QList<long>(5, kTouchCommandTag));
    EXPECT_EQ(mouseOutChecks, 4);  // presses and releases, not moves

    // The read armed after a touch carries the touch's tag.
    fake.send(1, "ok\r\n");
    ASSERT_TRUE(test::waitUntil([&] { return rec.readCount() == 1; }));
    EXPECT_EQ(rec.readTags(), QList<long>{kTouchCommandTag});
}

TEST_F(HostPreviewInputTest, MovesAreThinnedOnTheClock) {
    HostPreviewInput input(hooks());
    input.setAllowControl(true);
    const struct {
        double at;
        QPointF point;
        bool sent;
        const char* why;
    } moves[] = {
        {0, {0, 0}, true, "the first move always goes"},
        {10, {96, 54}, false, "10 ms after the last one"},
        {16, {96, 54}, true, "16 ms after it"},
        {31, {192, 108}, false, "exactly 15 ms is dropped"},
        {32, {192, 108}, true, "16 ms"},
        {48, {-1, 10}, false, "outside the view, but restarts the interval"},
        {60, {288, 162}, false, "12 ms after the move outside"},
        {64, {288, 162}, true, "16 ms after it"},
        {79.5, {384, 216}, true, "15.5 ms"},
        {94.2, {480, 270}, true, "15.2 ms after 79 (the last time is kept in whole ms)"},
        {120, {961, 10}, false, "right of the view"},
        {140, {10, 541}, false, "below the view"},
        {160, {960, 540}, true, "the far corner is inside"},
    };
    QList<QByteArray> expected;
    for (const auto& m : moves) {
        now = m.at;
        input.mouseMoved(m.point, kLandscape);
        if (m.sent) expected << touchCommand(kTouchMove, *touchSpacePoint(m.point, kLandscape));
    }
    EXPECT_EQ(received(), expected);

    // A move dropped by the pen also restarts the interval.
    input.setAnnotation(true);
    now = 200;
    input.mouseMoved({10, 10}, kLandscape);
    input.setAnnotation(false);
    now = 210;
    input.mouseMoved({10, 10}, kLandscape);
    now = 216;
    input.mouseMoved({96, 54}, kLandscape);
    EXPECT_EQ(received(), QList<QByteArray>{"MIRRORTOUCHEVENT\r\n2\r\n{128,72}\r\n"});
}

TEST_F(HostPreviewInputTest, ControlThePenAndTheGateHoldBackTouchesButNotTyping) {
    HostPreviewInput input(hooks());
    auto everything = [&] {
        now += 100;
        input.mouseDown({480, 270}, kLandscape);
        input.mouseMoved({480, 270}, kLandscape);
        input.mouseUp({480, 270}, kLandscape);
        input.rightMouseUp({480, 270}, kLandscape);
        input.sendTVBackMsg();
        input.sendTVHomeMsg();
        input.controlTextDidChange("x");
        input.normal_inputKey(36);
    };
    const QList<QByteArray> typing = {"CONTENT\r\n1\r\n1 x\r\n\r\n", "KEYEVENT\r\n66\r\n\r\n"};
    const QList<QByteArray> keys = {"KEYEVENT\r\n4\r\n\r\n", "KEYEVENT\r\n3\r\n\r\n"};
    const QList<QByteArray> touches = {
        "MIRRORTOUCHEVENT\r\n0\r\n{640,360}\r\n", "MIRRORTOUCHEVENT\r\n2\r\n{640,360}\r\n",
        "MIRRORTOUCHEVENT\r\n1\r\n{640,360}\r\n", "SWICHEVENT\r\n1\r\n\r\n",
        "TOUCHLOGNPRESS\r\n{640,360}\r\n"};

    // Before control is allowed (no picture yet, or a snapshot window): typing only.
    everything();
    EXPECT_EQ(received(), typing);
    EXPECT_FALSE(input.isBeingManipulated());
    EXPECT_TRUE(gateAsked.isEmpty());
    EXPECT_EQ(mouseOutChecks, 0);

    // With control: everything, the toolbar keys through their gate.
    input.setAllowControl(true);
    everything();
    EXPECT_EQ(received(), touches + keys + typing);
    EXPECT_EQ(gateAsked, (QStringList{"TVBack_forbid", "TVHome_forbid"}));

    // The gate holds back the toolbar keys only.
    gateOpen = false;
    everything();
    EXPECT_EQ(received(), touches + typing);

    // The pen holds back every touch, yet a press still counts as one.
    gateOpen = true;
    input.setAnnotation(true);
    input.mouseDown({1, 1}, kLandscape);
    EXPECT_TRUE(input.isBeingManipulated());
    everything();
    EXPECT_EQ(received(), keys + typing);
}

TEST_F(HostPreviewInputTest, TypedTextAndMappedKeys) {
    LogCapture log;
    HostPreviewInput input(hooks());
    input.controlTextDidChange("abc");
    input.controlTextDidChange(QString::fromUtf8("😀"));  // two UTF-16 units, four bytes
    input.controlTextDidChange("pa\r\nss\rw\nd");        // line breaks would end the command
    input.controlTextDidChange("\r\n");                  // nothing left to send
    input.controlTextDidChange("");
    input.controlTextDidChange(" %@ {1,2}");
    input.normal_inputKey(36);   // Return
    input.normal_inputKey(51);   // Delete
    input.normal_inputKey(117);  // Forward Delete
    input.normal_inputKey(0);    // a letter: its text came through the field
    EXPECT_EQ(received(), (QList<QByteArray>{
                              "CONTENT\r\n1\r\n3 abc\r\n\r\n",
                              "CONTENT\r\n1\r\n2 \xf0\x9f\x98\x80\r\n\r\n",
                              "CONTENT\r\n1\r\n6 passwd\r\n\r\n",
                              "CONTENT\r\n1\r\n9  %@ {1,2}\r\n\r\n",
                              "KEYEVENT\r\n66\r\n\r\n",
                              "KEYEVENT\r\n67\r\n\r\n",
                              "KEYEVENT\r\n112\r\n\r\n",
                          }));
    EXPECT_TRUE(test::waitUntil([&] { return rec.writeTags().size() == 8; }));
    EXPECT_EQ(writeTags(), (QList<long>{888, 888, 888, 888, 999, 999, 999}));
    EXPECT_TRUE(log.anyContains("normal input = "));
    EXPECT_FALSE(log.anyContains("passwd"));
    EXPECT_FALSE(log.anyContains("abc"));
}

TEST_F(HostPreviewInputTest, NothingIsSentWithoutAViewOrAConnection) {
    HostPreviewInput input(hooks());
    input.setAllowControl(true);
    input.mouseDown({0, 0}, {0, 540});
    input.mouseMoved({0, 0}, {960, 0});
    input.mouseUp({0, 0}, {0, 0});
    input.rightMouseUp({0, 0}, {0, 0});
    EXPECT_EQ(received(), QList<QByteArray>{});

    std::unique_ptr<AsyncSocket> kept = std::move(socket);
    input.mouseDown({480, 270}, kLandscape);
    input.mouseUp({480, 270}, kLandscape);
    input.sendTVHomeMsg();
    input.controlTextDidChange("abc");
    input.normal_inputKey(36);
    socket = std::move(kept);
    EXPECT_EQ(received(), QList<QByteArray>{});
}

TEST_F(HostPreviewInputTest, KeyEquivalentsAreSwallowedDuringAPress) {
    HostPreviewInput input(hooks());
    EXPECT_FALSE(input.performKeyEquivalent(true));
    input.mouseDown({1, 1}, kLandscape);  // control not allowed: not a press
    EXPECT_FALSE(input.performKeyEquivalent(true));
    input.setAllowControl(true);
    input.mouseDown({1, 1}, kLandscape);
    EXPECT_TRUE(input.performKeyEquivalent(true));
    EXPECT_TRUE(input.performKeyEquivalent(false));
    EXPECT_EQ(beeps, 1);  // key-downs only
    input.rightMouseUp({1, 1}, kLandscape);
    EXPECT_FALSE(input.performKeyEquivalent(true));
    EXPECT_EQ(beeps, 1);
}

TEST_F(HostPreviewInputTest, TheStreamCommandsArriveAsTheyAreWritten) {
    HostPreviewInput input(hooks());
    input.sendMsgToHost(tvMirrorCommand(1), 0);
    input.sendMsgToHost(tvMirrorCommand(0), 0);
    EXPECT_EQ(received(), (QList<QByteArray>{"TVMirrorStart\r\n0\r\n", "TVMirrorStop\r\n0\r\n"}));
}
