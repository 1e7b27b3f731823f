// The remote-control records as they become input, through a recording injector: pairing,
// buttons and drags, scrolling, characters over the layout tables, coordinates on the main and
// the extended display, pause, consent and the keyboard-viewer throttle.
#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

#include "core/KavoraGlobal.h"
#include "core/Timings.h"
#include "core/UserDefaultsKeys.h"
#include "mirroring/RecordingInjector.h"
#include "mirroring/RemoteController.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

using namespace kavora;

namespace {

struct Rec {
    std::uint32_t type;
    std::int32_t value;
};

QByteArray bytesOf(std::initializer_list<Rec> records) {
    QByteArray bytes;
    std::uint32_t stamp = 0;
    for (const Rec& r : records)
        bytes += RemoteControlEvent{r.type, r.value, 1700000000, stamp++}.toBytes();
    return bytes;
}

class RemoteControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        KavoraGlobal::resetForTesting();
        Timings::reset();
    }
    void TearDown() override {
        KavoraGlobal::resetForTesting();
        NotificationCenter::defaultCenter().removeObserver(&observer);
    }

    RemoteController::Environment env() {
        RemoteController::Environment e;
        e.makeInjector = [d = desktop] { return std::make_unique<test::RecordingInjector>(d); };
        e.virtualDisplayRect = [this] { return virtualRect; };
        e.monotonicMs = [this] { return now; };
        e.hasConsent = [this] { return consent; };
        e.askForConsent = [this] { ++consentQuestions; };
        e.showPermissionWindow = [this] { ++permissionWindows; };
        return e;
    }
    std::unique_ptr<RemoteController> make() {
        auto device = std::make_shared<Device>();
        device->setMHostIp("127.0.0.1");
        return std::make_unique<RemoteController>(device, env());
    }
    int countToggles() {
        int* count = &toggles;
        NotificationCenter::defaultCenter().addObserver(QString::fromLatin1(kToggleKeyboardViewer),
                                                        &observer,
                                                        [count](const Notification&) { ++*count; });
        return 0;
    }

    std::shared_ptr<test::RecordingInjector::Desktop> desktop =
        std::make_shared<test::RecordingInjector::Desktop>();
    QRect virtualRect;
    std::int64_t now = 5000;
    bool consent = true;
    int consentQuestions = 0, permissionWindows = 0, toggles = 0;
    QObject observer;
};

struct RecordCase {
    const char* what;
    std::initializer_list<Rec> records;
    QStringList events;
};

// Main display 1920 x 1080 at the origin, a second one right of it, the pointer at (100, 100).
const RecordCase kRecordCases[] = {
    {"absolute move to the centre", {{8, 5500}, {9, 5500}}, {"move 960,540 drag none"}},
    {"absolute corner", {{8, 11000}, {9, 11000}}, {"move 1920,1080 drag none"}},
    {"0,0 means where the pointer is", {{8, 0}, {9, 0}}, {"move 100,100 drag none"}},
    {"y without x", {{9, 5500}}, {}},
    {"y after a relative x", {{6, 5}, {9, 5500}}, {}},
    {"relative move", {{6, 10}, {7, -5}}, {"move 110,95 drag none"}},
    {"relative y without x", {{7, 10}}, {}},
    {"relative move onto the second display", {{6, 1900}, {7, 0}}, {"move 2000,100 drag none"}},
    {"relative move off every display is clamped",
     {{6, -500}, {7, 2000}},
     {"move 0,1079 drag none"}},
    {"key down and up", {{2, 0x00}, {1, 0x00}}, {"key 30 down 0", "key 30 up 0"}},
    {"high bits of the key code are ignored", {{2, 0x10031}}, {"key 57 down 0"}},
    {"a key with no PC key", {{2, 0x3F}}, {}},
    {"absolute x right after a key down releases it",
     {{2, 0x0C}, {8, 100}},
     {"key 16 down 0", "key 16 up 0"}},
    {"absolute x after anything else", {{5, 0}, {8, 100}}, {"button left down 100,100 click 0"}},
    {"left click with its click count",
     {{5, 0x0100}, {4, 0x0100}},
     {"button left down 100,100 click 1", "button left up 100,100 click 1"}},
    {"right button, double click", {{5, 0x0201}}, {"button right down 100,100 click 2"}},
    {"any other low byte is the other button",
     {{5, 0x0107}, {4, 0x0107}},
     {"button other down 100,100 click 1", "button other up 100,100 click 1"}},
    {"a held button turns moves into drags until it is released",
     {{5, 0x0100}, {8, 5500}, {9, 5500}, {4, 0x0100}, {6, 1}, {7, 1}},
     {"button left down 100,100 click 1", "move 960,540 drag left",
      "button left up 960,540 click 1", "move 961,541 drag none"}},
    {"left wins over right while both are held",
     {{5, 1}, {5, 0}, {6, 1}, {7, 0}, {4, 0}, {6, 1}, {7, 0}},
     {"button right down 100,100 click 0", "button left down 100,100 click 0",
      "move 101,100 drag left", "button left up 101,100 click 0", "move 102,100 drag right"}},
    {"scroll of nothing", {{10, 0}}, {}},
    {"vertical scroll", {{10, 3}}, {"scroll -3,0"}},
    {"scroll with a horizontal amount before it", {{14, 2}, {10, -3}}, {"scroll 3,-2"}},
    {"horizontal amount alone", {{14, 2}}, {}},
    {"character without shift", {{13, 'a'}}, {"key 30 down 0", "key 30 up 0"}},
    {"A is the A key with shift", {{13, 'A'}}, {"key 30 down 1", "key 30 up 1"}},
    {"third level", {{13, 0xE5}}, {"key 30 down 2", "key 30 up 2"}},
    {"line feed falls back to Return", {{13, '\n'}}, {"key 28 down 0", "key 28 up 0"}},
    {"not on this layout", {{13, 0x4E00}}, {}},
    {"below the code units", {{13, -1}}, {"beep"}},
    {"above the code units", {{13, 0x10000}}, {"beep"}},
    {"types without an action", {{3, 1}, {11, 1}, {12, 1}, {99, 1}}, {}},
};

}  // namespace

TEST_F(RemoteControllerTest, RecordsBecomeInput) {
    for (const RecordCase& c : kRecordCases) {
        SCOPED_TRACE(c.what);
        desktop->events.clear();
        desktop->pointer = QPointF(100, 100);
        auto controller = make();
        controller->receiveData(bytesOf(c.records));
        EXPECT_EQ(desktop->events, c.events);
    }
}

TEST_F(RemoteControllerTest, SplitRecordsWaitUntilTheyAreWhole) {
    auto controller = make();
    const QByteArray bytes = bytesOf({{8, 5500}, {9, 5500}, {5, 0}});
    controller->receiveData(bytes.left(10));
    EXPECT_TRUE(desktop->events.isEmpty());
    controller->receiveData(bytes.mid(10, 22));  // completes the first two
    EXPECT_EQ(desktop->events, QStringList{"move 960,540 drag none"});
    controller->receiveData(bytes.mid(32, 15));
    EXPECT_EQ(desktop->events.size(), 1);
    controller->receiveData(bytes.mid(47));
    EXPECT_EQ(desktop->events,
              (QStringList{"move 960,540 drag none", "button left down 960,540 click 0"}));
}

TEST_F(RemoteControllerTest, PausedRecordsAreDroppedAndBreakPairs) {
    auto controller = make();
    KavoraGlobal::setIsPauseCast(true);
    controller->receiveData(bytesOf({{2, 0}, {8, 5500}, {9, 5500}, {8, 5500}}));
    EXPECT_TRUE(desktop->events.isEmpty());
    KavoraGlobal::setIsPauseCast(false);
    controller->receiveData(bytesOf({{9, 5500}, {8, 2750}, {9, 2750}}));
    EXPECT_EQ(desktop->events, QStringList{"move 480,270 drag none"});
}

TEST_F(RemoteControllerTest, WithoutConsentRecordsAreDroppedAndTheUserIsAskedOnce) {
    UserDefaults::standard().setInteger(QString::fromLatin1(kAxAskFirstTime), 1);
    consent = false;
    auto controller = make();
    controller->receiveData(bytesOf({{8, 5500}, {9, 5500}}));
    EXPECT_TRUE(desktop->events.isEmpty());
    // The first time only the consent question; the permission window follows once.
    EXPECT_EQ(consentQuestions, 1);
    EXPECT_EQ(permissionWindows, 0);
    EXPECT_EQ(UserDefaults::standard().integerForKey(QString::fromLatin1(kAxAskFirstTime)), 0);
    controller->receiveData(bytesOf({{5, 0}}));
    controller->receiveData(bytesOf({{4, 0}}));
    EXPECT_EQ(consentQuestions, 1);
    EXPECT_EQ(permissionWindows, 1);

    consent = true;  // allowed from now on: records act again, nothing more is asked
    controller->receiveData(bytesOf({{8, 5500}, {9, 5500}}));
    EXPECT_EQ(desktop->events, QStringList{"move 960,540 drag none"});
    EXPECT_EQ(permissionWindows, 1);
}

TEST_F(RemoteControllerTest, KeyboardViewerRequestsAreThrottled) {
    countToggles();
    auto controller = make();
    const auto toggle = [&] { controller->receiveData(bytesOf({{1, 0xFFC4}})); };
    toggle();
    EXPECT_EQ(toggles, 1);
    now += 200;
    toggle();
    EXPECT_EQ(toggles, 1);  // 200 ms after the last one
    now += 200;
    toggle();
    EXPECT_EQ(toggles, 2);  // 400 ms after the last posted one
    now += 350;
    toggle();
    EXPECT_EQ(toggles, 2);  // exactly the interval is not more than it
    now += 1;
    toggle();
    EXPECT_EQ(toggles, 3);
    EXPECT_TRUE(desktop->events.isEmpty());  // never a key
}

TEST_F(RemoteControllerTest, TheExtendedDisplayTakesItsOwnCoordinates) {
    KavoraGlobal::setCastSourceType(1);
    virtualRect = QRect(1920, 0, 2560, 1600);
    auto controller = make();
    controller->receiveData(bytesOf({{8, 5500}, {9, 5500}}));
    EXPECT_EQ(controller->truePoint(), QPointF(3200, 800));
    controller->receiveData(bytesOf({{5, 0x0100}}));           // at the last absolute point
    controller->receiveData(bytesOf({{8, 0}, {9, 0}}));        // no position: truePoint stays
    controller->receiveData(bytesOf({{6, 100000}, {7, -5}}));  // deltas stay on that display
    EXPECT_EQ(desktop->events,
              (QStringList{"move 3200,800 drag none", "button left down 3200,800 click 1",
                           "move 3200,800 drag left", "move 4479,795 drag left"}));
    EXPECT_EQ(controller->truePoint(), QPointF(4479, 795));
}

TEST_F(RemoteControllerTest, AnExtendedCastWithoutItsDisplayMapsOntoTheMainDisplay) {
    KavoraGlobal::setCastSourceType(1);  // the display could not be made: the main screen is cast
    auto controller = make();
    controller->receiveData(bytesOf({{8, 5500}, {9, 5500}, {5, 0}}));
    EXPECT_EQ(desktop->events,
              (QStringList{"move 960,540 drag none", "button left down 960,540 click 0"}));
}

TEST_F(RemoteControllerTest, TablesFollowTheLayout) {
    auto controller = make();
    controller->receiveData(bytesOf({{13, 'b'}}));
    using Entries = test::TableKeyboardLayout::Entries;
    desktop->layout = std::make_shared<test::TableKeyboardLayout>(  // 'b' moved, no line feed
        Entries{{45, u'b'}, {28, u'\n'}}, Entries{});
    controller->receiveData(bytesOf({{13, 'b'}, {13, 'B'}, {13, '\n'}}));
    desktop->layout = nullptr;
    controller->receiveData(bytesOf({{13, 'b'}}));
    EXPECT_EQ(desktop->events, (QStringList{"key 48 down 0", "key 48 up 0", "key 45 down 0",
                                            "key 45 up 0", "key 28 down 0", "key 28 up 0"}));
}

TEST_F(RemoteControllerTest, RecordsRoundTripInNetworkOrder) {
    const QByteArray bytes = RemoteControlEvent{5, 0x0201, 0x01020304, 0x05060708}.toBytes();
    EXPECT_EQ(bytes.toHex(),
              "000000050000020101020304"
              "05060708");
    const RemoteControlEvent back = RemoteControlEvent::fromBytes(bytes.constData());
    EXPECT_EQ(back.type, 5u);
    EXPECT_EQ(back.value, 0x0201);
    const RemoteControlEvent negative =
        RemoteControlEvent::fromBytes(QByteArray::fromHex("0000000affffffff0000000000000000"));
    EXPECT_EQ(negative.value, -1);
}
