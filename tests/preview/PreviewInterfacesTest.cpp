#include <gtest/gtest.h>

#include "core/KavoraGlobal.h"
#include "platform/NotificationCenter.h"
#include "preview/H264Decoder.h"
#include "preview/HostPreviewWindowController.h"
#include "preview/KVCAudioStreamPlayer.h"
#include "preview/PreviewNotifications.h"
#include "support/TestUtil.h"

using namespace kavora;

TEST(HostPreviewWindowController, EveryCloseIsReported) {
    KavoraGlobal::resetForTesting();
    int closes = 0;
    QObject owner;
    NotificationCenter::defaultCenter().addObserver(kIfpWindowWillClose, &owner,
                                                    [&](const Notification&) { ++closes; });
    HostPreviewWindowController landscape;
    landscape.showWindow();
    ASSERT_TRUE(landscape.window());
    EXPECT_TRUE(landscape.window()->isVisible());
    landscape.startPreview("10.0.0.2");
    EXPECT_TRUE(KavoraGlobal::getIsHostPreview());
    EXPECT_FALSE(landscape.isSocketConnected("10.0.0.2"));
    landscape.close();
    EXPECT_EQ(closes, 0);  // 0.1 s later
    EXPECT_TRUE(test::waitUntil([&] { return closes == 1; }));

    VerticalHostPreviewWindowController portrait;
    EXPECT_EQ(portrait.windowNibName(), "VerticalHostPreviewWindowController");
    portrait.showWindow();
    // Goes to the window itself, not through the controller's close(), and must still be reported.
    portrait.window()->close();  // closed by the user
    EXPECT_TRUE(test::waitUntil([&] { return closes == 2; }));
    // Longer than the 0.1 s delay of the report, so a second report of the same close would show
    // up here.
    test::spin(150);
    EXPECT_EQ(closes, 2);
    KavoraGlobal::resetForTesting();
}
