// The video session's threads under churn: the main thread changes settings, pauses, toggles
// safe mode and restarts capture while the capture thread reads them and writes packets, and
// the socket queue reports back. Runs under ThreadSanitizer too.
#include <gtest/gtest.h>

#include "core/KavoraGlobal.h"
#include "core/NetworkPorts.h"
#include "core/Timings.h"
#include "fakereceiver/FakeMirrorSink.h"
#include "mirroring/EncoderSettings.h"
#include "mirroring/MirrorFakes.h"
#include "mirroring/VideoDisplaySession.h"
#include "platform/linux/LinuxPlatform.h"
#include "support/TestUtil.h"

namespace kavora {
namespace {

// Runs one session against a fake receiver while the main thread keeps changing what the capture
// thread reads. After the first packets arrive, twenty rounds alter pause, safe mode, screen
// activity, size and key-frame requests, and then the stream must still flow and stop without
// reporting a status.
TEST(VideoSessionThreads, SettingsChangeWhileTheCaptureThreadRuns) {
    KavoraGlobal::resetForTesting();
    fake::FakeMirrorSink sink;
    QString error;
    ASSERT_TRUE(sink.listen({}, &error));
    NetworkPorts::current().mirrorStream = sink.port();
    // Short against the 40 ms spin of each round, so restarts can happen between changes, not just
    // after the last.
    Timings::current().encoderRestartDelay = 5;
    auto device = std::make_shared<Device>();
    device->setMHostIp("127.0.0.1");
    auto control = std::make_shared<test::FakeScreenControl>();
    VideoSessionEnvironment env;
    env.makeScreenSource = [control] { return std::make_unique<test::FakeScreenSource>(control); };
    env.mainScreenRect = [] { return std::optional<QRect>(QRect(0, 0, 320, 180)); };
    env.makeEncoder = [](const VideoEncoderConfig& c) { return makeVideoEncoder(c); };
    // Declared before the session, whose callback refers to it.
    std::vector<std::int32_t> statuses;
    {
        VideoDisplaySession session(device, env);
        session.setMonitorCallback([&](std::int32_t s) { statuses.push_back(s); });
        session.startMrror();
        ASSERT_TRUE(test::waitUntil([&] { return sink.packets().size() >= 2; }, 30000));
        // The different periods mix the settings in changing combinations. The size alternates
        // between 320 x 180 and 160 x 90, so consecutive requests always differ.
        for (int i = 0; i < 20; ++i) {
            session.setPauseResumeMark(i % 3 == 0);
            KavoraGlobal::setIsSafeMode(i % 2 == 0);
            control->changing = i % 4 != 0;
            EncoderRequest change = test::sizeChange(i % 2 ? 320 : 160, i % 2 ? 180 : 90, 30);
            change.idrReq = i % 5 == 0 ? 1 : 0;
            change.idrInterval = 100;
            session.changeEncoderAttributeRelated(change);
            test::spin(40);
        }
        // Packets are awaited next, and a paused session would send none.
        session.setPauseResumeMark(false);
        const std::size_t before = sink.packets().size();
        EXPECT_TRUE(test::waitUntil([&] { return sink.packets().size() > before + 2; }, 30000));
        session.stopMirror();
        EXPECT_TRUE(test::waitUntil([&] { return !session.isBusy(); }, 30000));
    }
    EXPECT_TRUE(statuses.empty());
    KavoraGlobal::resetForTesting();
    NetworkPorts::reset();
    Timings::reset();
}

}  // namespace
}  // namespace kavora
