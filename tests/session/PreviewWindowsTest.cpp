// The receiver-screen windows by rotation: which one opens, and the swap when the receiver turns.
#include <gtest/gtest.h>

#include "core/KavoraGlobal.h"
#include "core/Timings.h"
#include "platform/NotificationCenter.h"
#include "preview/HostPreviewWindowController.h"
#include "preview/PreviewNotifications.h"
#include "session/PreviewWindows.h"
#include "support/LogCapture.h"
#include "support/TestUtil.h"

using namespace kavora;

namespace {

// PreviewWindows is tested with real window controllers. The fixture stands in for the session
// screen by answering the close notification, which is what releases the controllers after a
// window has closed.
class PreviewWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        KavoraGlobal::resetForTesting();
        Timings::reset();
        Timings::current().previewSwapDelay = 50;
        Timings::current().previewStartFlag = 50;
        auto device = std::make_shared<Device>();
        device->setMHostIp("127.0.0.1");
        KavoraGlobal::setChoseDevice(device);
        // The session screen's part: a closed window releases both controllers.
        NotificationCenter::defaultCenter().addObserver(kIfpWindowWillClose, &observer,
                                                        [this](const Notification&) {
                                                            windows.releaseWindows();
                                                            // Counts the close notifications, so a test can tell
                                                            // one swap from repeated closing.
                                                            ++closes;
                                                        });
    }
    void TearDown() override {
        // The notification center outlives the fixture and the callback captures this, so leaving
        // it registered would let a later close reach a destroyed object.
        NotificationCenter::defaultCenter().removeObserver(&observer);
        KavoraGlobal::resetForTesting();
    }
    // Accepts a missing controller or window as not shown, so it can be used before opening and
    // after release.
    static bool shown(HostPreviewWindowController* c) {
        return c && c->window() && c->window()->isVisible();
    }

    QObject observer;
    PreviewWindows windows;
    int closes = 0;
};

}  // namespace

TEST_F(PreviewWindowsTest, TheWindowFollowsTheRotation) {
    struct Case {
        std::int64_t rotation;
        bool landscape, portrait;
    };
    const Case cases[] = {{0, true, false},
                          {180, true, false},
                          {90, false, true},
                          {270, false, true},
                          {45, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        KavoraGlobal::setServerRotation(c.rotation);
        windows.startIfpOperator();
        // The flag is raised even for 45, where neither window opens.
        EXPECT_TRUE(windows.isStartPreviewFlag());
        EXPECT_EQ(shown(windows.hostPreviewWindowController()), c.landscape);
        EXPECT_EQ(shown(windows.verticalHostPreviewWindowController()), c.portrait);
        windows.closeWindows();
        // Closing finishes later, through the notification. Without this wait the next rotation
        // could still find the controller of the previous one.
        test::waitUntil([&] {
            return !windows.hostPreviewWindowController() &&
                   !windows.verticalHostPreviewWindowController();
        });
    }
    EXPECT_TRUE(test::waitUntil([&] { return !windows.isStartPreviewFlag(); }));
}

TEST_F(PreviewWindowsTest, TurningTheReceiverSwapsTheWindow) {
    // The closed window reports 0.1 s later; the new one must open after that.
    Timings::current().previewSwapDelay = 300;
    KavoraGlobal::setServerRotation(90);
    windows.startIfpOperator();
    ASSERT_TRUE(shown(windows.verticalHostPreviewWindowController()));
    // startIfpOperator takes no argument and follows the stored rotation, so the new value is
    // stored as well as passed on.
    KavoraGlobal::setServerRotation(0);
    windows.serverRotationChangedOperatePack(0);
    EXPECT_EQ(windows.verticalHostPreviewWindowController(), nullptr);
    EXPECT_EQ(windows.hostPreviewWindowController(), nullptr);  // only after the delay
    ASSERT_TRUE(test::waitUntil([&] { return shown(windows.hostPreviewWindowController()); }));
    // The close notification releases both controllers. With the 50 ms from SetUp the new window
    // would open first and be released at about 100 ms; at 300 ms it opens after that and stays.
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(windows.verticalHostPreviewWindowController(), nullptr);
}

TEST_F(PreviewWindowsTest, WithoutAnOpenPreviewARotationOnlyLogs) {
    test::LogCapture log;
    KavoraGlobal::setIsHostPreview(false);
    windows.serverRotationChangedOperatePack(90);
    // Three times the 50 ms swap delay, so a window opened late would be there by now.
    test::spin(150);
    EXPECT_EQ(windows.verticalHostPreviewWindowController(), nullptr);
    EXPECT_TRUE(log.anyContains("here enter server rotation change:90"));
    // With the preview marked as open, the angle itself is examined: 33 is none of the four
    // quarter turns and ends in the error line.
    KavoraGlobal::setIsHostPreview(true);
    windows.serverRotationChangedOperatePack(33);
    EXPECT_TRUE(log.anyContains("get server rotation error!"));
}
