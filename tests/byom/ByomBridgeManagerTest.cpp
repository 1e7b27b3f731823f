// The bridge's manager over a recording control side: what the camera button's calls ask for
// per control type, nothing before a session, the status copy on the main thread, and the media
// calls passed to the feeds.
#include "byom/ByomBridgeManager.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStringList>
#include <QThread>
#include <thread>

#include "support/TestUtil.h"

namespace kavora {
namespace {

struct RecordingControl : ByomControl {
    void setDelegate(ByomControllerOperator* d) override { delegate = d; }
    void init(const std::string& ip) override {
        calls << "init " + QString::fromStdString(ip);
        type = initType;
    }
    void unInit() override {
        calls << "unInit";
        type = -1;
        camera = mic = false;
    }
    std::int64_t getControlType() const override { return type; }
    void startCamera(std::int32_t w, std::int32_t h, std::int32_t fps) override {
        calls << QStringLiteral("startCamera %1x%2@%3").arg(w).arg(h).arg(fps);
        camera = true;
    }
    void startMicphone(std::int32_t rate, std::int32_t channels) override {
        calls << QStringLiteral("startMicphone %1/%2").arg(rate).arg(channels);
        mic = true;
    }
    void stopCamera() override {
        calls << "stopCamera";
        camera = false;
    }
    void stopMicphone() override {
        calls << "stopMicphone";
        mic = false;
    }
    void quitByom() override { calls << "quitByom"; }
    bool getIsCameraRunning() const override { return camera; }
    bool getIsMicPhoneRuning() const override { return mic; }

    QStringList calls;
    ByomControllerOperator* delegate = nullptr;
    std::int64_t initType = 1;
    std::int64_t type = -1;
    bool camera = false, mic = false;
};

struct RecordingFeeds : ByomMediaFeeds {
    explicit RecordingFeeds(QStringList& calls) : calls(calls) {}
    void setupCamPack() override { calls << "setupCamPack"; }
    void teardownCamPack() override { calls << "teardownCamPack"; }
    void decodeFrameData(const std::uint8_t*, std::uint32_t length, std::int8_t flag,
                         const QString& ip) override {
        calls << QStringLiteral("decode %1 %2 %3").arg(length).arg(flag).arg(ip);
    }
    void reInitResampleHandle(std::int64_t type) override {
        calls << QStringLiteral("reInitResampleHandle %1").arg(type);
    }
    void sendAudioDataToDriver(const QByteArray& pcm) override {
        calls << QStringLiteral("audio %1").arg(pcm.size());
    }
    QStringList& calls;
};

struct RecordingDelegate : BYOMManagerOperator {
    void byomStatusChangedEvent(const ByomStatus* status) override {
        onMainThread =
            onMainThread && QThread::currentThread() == QCoreApplication::instance()->thread();
        seen.push_back(*status);
    }
    std::vector<ByomStatus> seen;
    bool onMainThread = true;
};

class ByomBridgeManagerTest : public ::testing::Test {
protected:
    RecordingControl control;
    QStringList feedCalls;
    ByomBridgeManager manager{control, std::make_unique<RecordingFeeds>(feedCalls)};
};

TEST_F(ByomBridgeManagerTest, CameraAndMicrophoneParametersPerControlType) {
    struct Case {
        std::int64_t type;
        QStringList asked;
    };
    const Case cases[] = {
        {1, {"startCamera 1280x720@30", "startMicphone 44100/1"}},
        {2, {"startCamera 1280x720@30", "startMicphone 22050/1"}},
        {-1, {"startCamera 1280x720@30"}},  // no microphone without a known type (a log line)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        control.initType = c.type;
        manager.startBYOM("10.1.2.3");
        control.calls.clear();
        manager.openBYOM(true, true);
        EXPECT_EQ(control.calls, c.asked);
        control.calls.clear();
        manager.openBYOM(true, true);  // both run already: nothing more
        EXPECT_EQ(control.calls, QStringList{});
        manager.stopBYOM();
    }
}

TEST_F(ByomBridgeManagerTest, TheButtonsCallsReachTheControlSide) {
    manager.startBYOM("10.1.2.3");
    EXPECT_EQ(control.calls, (QStringList{"init 10.1.2.3"}));
    EXPECT_EQ(control.delegate, &manager);
    manager.openBYOM(true, false);
    EXPECT_TRUE(manager.isBYOMCameraRuning());
    EXPECT_FALSE(manager.isBYOMMicrophoneRunning());
    manager.openBYOM(false, true);
    EXPECT_TRUE(manager.isBYOMMicrophoneRunning());
    control.calls.clear();
    manager.closeBYOM(true, true);
    manager.closeBYOM(true, true);  // nothing runs any more: nothing asked
    manager.quitBYOM();
    EXPECT_EQ(control.calls, (QStringList{"stopCamera", "stopMicphone", "quitByom"}));

    control.calls.clear();
    manager.startBYOM("10.1.2.4");  // a new session ends the last one first
    EXPECT_EQ(control.calls, (QStringList{"unInit", "init 10.1.2.4"}));
    control.calls.clear();
    manager.stopBYOM();
    EXPECT_EQ(control.calls, (QStringList{"unInit"}));
    EXPECT_EQ(control.delegate, nullptr);
}

TEST_F(ByomBridgeManagerTest, BeforeASessionTheControlsDoNothingAndTheMediaPathsWork) {
    manager.openBYOM(true, true);
    manager.closeBYOM(true, true);
    manager.quitBYOM();
    manager.stopBYOM();
    EXPECT_FALSE(manager.isBYOMCameraRuning());
    EXPECT_FALSE(manager.isBYOMMicrophoneRunning());
    EXPECT_EQ(control.calls, QStringList{});

    const std::uint8_t frame[4] = {0, 0, 0, 1};
    manager.setupCam();
    manager.decodeCameraFrame(frame, 4, 1, "127.0.0.1");
    manager.sendAudioData(QByteArray(8, '\0'));
    manager.resetResampleValue();  // type -1: only a log line
    control.type = 2;
    manager.resetResampleValue();
    manager.teardownCam();
    EXPECT_EQ(feedCalls, (QStringList{"setupCamPack", "decode 4 1 127.0.0.1", "audio 8",
                                      "reInitResampleHandle 2", "teardownCamPack"}));
}

TEST_F(ByomBridgeManagerTest, StatusReachesTheDelegateOnTheMainThreadAsACopy) {
    RecordingDelegate delegate;
    manager.setDelegate(&delegate);
    manager.startBYOM("10.1.2.3");
    std::thread reporter([this] {
        control.delegate->byomStateChangedAction({0, -1, 1, 0});
        control.delegate->byomStateChangedAction({0, 1, 1, 0});
    });
    reporter.join();
    ASSERT_TRUE(test::waitUntil([&] { return delegate.seen.size() == 2; }));
    EXPECT_EQ(delegate.seen[0], (ByomStatus{0, -1, 1, 0}));
    EXPECT_EQ(delegate.seen[1], (ByomStatus{0, 1, 1, 0}));
    EXPECT_TRUE(delegate.onMainThread);

    // Without a delegate, or once the manager is gone, a queued report goes nowhere.
    manager.setDelegate(nullptr);
    control.delegate->byomStateChangedAction({0, 0, 1, 0});
    test::spin(20);
    EXPECT_EQ(delegate.seen.size(), 2u);
    {
        RecordingControl other;
        auto shortLived = std::make_unique<ByomBridgeManager>(other, nullptr);
        shortLived->setDelegate(&delegate);
        shortLived->startBYOM("10.1.2.3");
        other.delegate->byomStateChangedAction({0, 1, 0, 0});
        shortLived.reset();
    }
    test::spin(20);
    EXPECT_EQ(delegate.seen.size(), 2u);
}

}  // namespace
}  // namespace kavora
