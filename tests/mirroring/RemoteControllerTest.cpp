// Remote control as the cast runs it, through a recording injector: records cut across reads,
// pause and consent that drop them, the display the cast source puts positions on, the
// keyboard-viewer request posted. What each record does is RemoteInputTranslatorTest's.
#include <gtest/gtest.h>

#include <functional>

#include "core/KavoraGlobal.h"
#include "core/NetworkPorts.h"
#include "core/Timings.h"
#include "core/UserDefaultsKeys.h"
#include "fakereceiver/FakeRemoteControlPort.h"
#include "mirroring/RecordingInjector.h"
#include "mirroring/RemoteController.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "support/TestUtil.h"

using namespace kavora;

namespace {

// One record as a test writes it. The timestamps are left out because bytesOf fills them in.
struct Rec {
    std::uint32_t type;
    std::int32_t value;
};

// Puts the records end to end as the receiver would send them, 16 bytes each: type, value and two
// time fields of four bytes. The last field counts up from 0 within one call, so no two records of
// a batch are identical.
QByteArray bytesOf(std::initializer_list<Rec> records) {
    QByteArray bytes;
    std::uint32_t stamp = 0;
    for (const Rec& r : records)
        bytes += RemoteControlEvent{r.type, r.value, 1700000000, stamp++}.toBytes();
    return bytes;
}

// Records go in through receiveData or a fake port, and what they cause is read from desktop and
// the counters. The controller asks for the clock, the consent and the virtual display through
// callbacks, so a test can change those members after make().
class RemoteControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        KavoraGlobal::resetForTesting();
        Timings::reset();
    }
    void TearDown() override {
        KavoraGlobal::resetForTesting();
        // The observer is a member of the fixture, so it has to be unregistered before the fixture
        // is destroyed, or the notification center would keep a callback that counts into freed
        // memory.
        NotificationCenter::defaultCenter().removeObserver(&observer);
    }

    RemoteController::Environment env() {
        RemoteController::Environment e;
        // The injector shares ownership of the desktop, while the other callbacks capture the
        // fixture itself. A controller must therefore not outlive the test that made it.
        e.makeInjector = [d = desktop] { return std::make_unique<test::RecordingInjector>(d); };
        e.virtualDisplayRect = [this] { return virtualRect; };
        e.monotonicMs = [this] { return now; };
        e.hasConsent = [this] { return consent; };
        e.askForConsent = [this] { ++consentQuestions; };
        e.showPermissionWindow = [this] { ++permissionWindows; };
        return e;
    }
    // The device points at this machine. That matters only when startController connects; tests
    // that call receiveData directly need no port.
    std::unique_ptr<RemoteController> make() {
        auto device = std::make_shared<Device>();
        device->setMHostIp("127.0.0.1");
        return std::make_unique<RemoteController>(device, env());
    }
    // Counts the notifications from here on, so it has to run before the record that posts one.
    // TearDown removes the registration.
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

}  // namespace

TEST_F(RemoteControllerTest, SplitRecordsWaitUntilTheyAreWhole) {
    auto controller = make();
    // Three records make 48 bytes, with borders at 16 and 32. The cuts fall at 10, 32 and 47:
    // inside the first record, exactly after the second, and one byte before the end of the third.
    const QByteArray bytes = bytesOf({{8, 5500}, {9, 5500}, {5, 0}});
    controller->receiveData(bytes.left(10));
    EXPECT_TRUE(desktop->events.isEmpty());
    controller->receiveData(bytes.mid(10, 22));  // completes the first two
    EXPECT_EQ(desktop->events, QStringList{"move 960,540 drag none"});
    controller->receiveData(bytes.mid(32, 15));
    // 15 of the 16 bytes of the button record are there, and it must not act yet.
    EXPECT_EQ(desktop->events.size(), 1);
    controller->receiveData(bytes.mid(47));
    EXPECT_EQ(desktop->events,
              (QStringList{"move 960,540 drag none", "button left down 960,540 click 0"}));
}

// Ctrl and Shift down (Mac key codes 0x3B, 0x38), the left button down, then the cast stops or
// the receiver goes: everything still held goes up, once, and nothing else.
TEST_F(RemoteControllerTest, WhatTheReceiverHoldsIsReleasedWhenRemoteControlEnds) {
    struct Case {
        const char* what;
        std::function<void(RemoteController&, fake::FakeRemoteControlPort&)> end;
    };
    const Case cases[] = {
        {"the cast stops",
         [](RemoteController& c, fake::FakeRemoteControlPort&) { c.stopController(); }},
        {"the receiver closes the connection",
         [](RemoteController&, fake::FakeRemoteControlPort& port) { port.closeAll(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        desktop->events.clear();
        fake::FakeRemoteControlPort port;
        ASSERT_TRUE(port.listen("127.0.0.1", 0));
        // The controller takes its port from here, so this is set before startController. Port 0
        // above let the system pick a free one.
        NetworkPorts::current().remoteControl = port.port();
        auto controller = make();
        controller->startController();
        ASSERT_TRUE(test::waitUntil([&] { return port.recording().openConnectionCount() == 1; }));
        // Six records give five events: three key downs, the button, and one move for the x and y
        // pair. Ctrl goes down twice but must come up once. The button record stands between the
        // last key down and the absolute x because an x right after a key down would release that
        // key.
        port.sendToAll(bytesOf({{2, 0x3B}, {2, 0x38}, {2, 0x3B}, {5, 0}, {8, 5500}, {9, 5500}}));
        ASSERT_TRUE(test::waitUntil([&] { return desktop->events.size() == 5; }))
            << desktop->events.join('|').toStdString();
        c.end(*controller, port);
        // Five events plus three releases: two keys and the button. Waiting is needed because a
        // connection closed by the receiver is noticed some time later.
        ASSERT_TRUE(test::waitUntil([&] { return desktop->events.size() == 8; }))
            << desktop->events.join('|').toStdString();
        EXPECT_EQ(desktop->events.mid(5),
                  (QStringList{"key 42 up 0", "key 29 up 0", "button left up 960,540 click 1"}));
        // After the receiver has closed, this is the first stop; after a stop, it is the second.
        // Neither it nor the destruction of the controller may release anything again.
        controller->stopController();  // already released: nothing more
        controller.reset();
        EXPECT_EQ(desktop->events.size(), 8);
        NetworkPorts::reset();
    }
}

TEST_F(RemoteControllerTest, PausedRecordsAreDroppedAndBreakPairs) {
    auto controller = make();
    KavoraGlobal::setIsPauseCast(true);
    // The trailing x is the point of this batch: if it were remembered through the pause, the y
    // that comes first afterwards would complete a move to 960,540.
    controller->receiveData(bytesOf({{2, 0}, {8, 5500}, {9, 5500}, {8, 5500}}));
    EXPECT_TRUE(desktop->events.isEmpty());
    KavoraGlobal::setIsPauseCast(false);
    // The lone y does nothing. The whole pair after it lands at a quarter of the screen, since
    // 11000 is the full width or height: 1920 * 2750 / 11000 = 480 and 1080 * 2750 / 11000 = 270.
    controller->receiveData(bytesOf({{9, 5500}, {8, 2750}, {9, 2750}}));
    EXPECT_EQ(desktop->events, QStringList{"move 480,270 drag none"});
}

TEST_F(RemoteControllerTest, WithoutConsentRecordsAreDroppedAndTheUserIsAskedOnce) {
    // Set explicitly, since this stored flag decides between the consent question and the
    // permission window.
    UserDefaults::standard().setInteger(QString::fromLatin1(kAxAskFirstTime), 1);
    consent = false;
    auto controller = make();
    controller->receiveData(bytesOf({{8, 5500}, {9, 5500}}));
    EXPECT_TRUE(desktop->events.isEmpty());
    // The first time only the consent question; the permission window follows once.
    EXPECT_EQ(consentQuestions, 1);
    EXPECT_EQ(permissionWindows, 0);
    EXPECT_EQ(UserDefaults::standard().integerForKey(QString::fromLatin1(kAxAskFirstTime)), 0);
    // With the flag now 0, the first of these two batches opens the permission window and the
    // second must not open it again.
    controller->receiveData(bytesOf({{5, 0}}));
    controller->receiveData(bytesOf({{4, 0}}));
    EXPECT_EQ(consentQuestions, 1);
    EXPECT_EQ(permissionWindows, 1);

    consent = true;  // allowed from now on: records act again, nothing more is asked
    // The move carries no drag because the button down sent without consent was dropped and not
    // kept for later.
    controller->receiveData(bytesOf({{8, 5500}, {9, 5500}}));
    EXPECT_EQ(desktop->events, QStringList{"move 960,540 drag none"});
    EXPECT_EQ(permissionWindows, 1);
}

// The same records are aimed at the middle of whichever display counts. On the extended one that
// is 1920 + 2560 / 2 = 3200 and 1600 / 2 = 800, so the origin of the display is part of the
// result.
TEST_F(RemoteControllerTest, TheCastSourceChoosesTheDisplayPositionsLieOn) {
    struct Case {
        const char* what;
        std::int64_t castSource;
        QRect virtualDisplay;
        QStringList events;
    };
    const Case cases[] = {
        {"the main screen is cast",
         0,
         QRect(1920, 0, 2560, 1600),
         {"move 960,540 drag none", "button left down 960,540 click 0"}},
        {"the extended display",
         1,
         QRect(1920, 0, 2560, 1600),
         {"move 3200,800 drag none", "button left down 3200,800 click 0"}},
        {"an extended cast without its display maps onto the main display",
         1,
         QRect(),
         {"move 960,540 drag none", "button left down 960,540 click 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        desktop->events.clear();
        KavoraGlobal::setCastSourceType(c.castSource);
        // An empty rectangle stands for a virtual display that is not there.
        virtualRect = c.virtualDisplay;
        auto controller = make();
        controller->receiveData(bytesOf({{8, 5500}, {9, 5500}, {5, 0}}));
        EXPECT_EQ(desktop->events, c.events);
    }
}

TEST_F(RemoteControllerTest, TheKeyboardViewerRequestIsPostedNeverTyped) {
    countToggles();
    auto controller = make();
    // Type 1 is otherwise a key up; this one value is taken out before the key table, so it must
    // leave no key event behind.
    controller->receiveData(bytesOf({{1, 0xFFC4}}));
    EXPECT_EQ(toggles, 1);
    EXPECT_TRUE(desktop->events.isEmpty());
}
