// Screen capture of the test X screen against the fake receiver's mirror sink: real grabs,
// DAMAGE, the pointer from XFIXES, the encoder, and ffprobe/ffmpeg decoding what was sent.
#include <gtest/gtest.h>

#include <QFile>

#include "app/PlatformServices.h"
#include "core/KavoraGlobal.h"
#include "core/NetworkPorts.h"
#include "core/Timings.h"
#include "fakereceiver/FakeMirrorSink.h"
#include "mirroring/EncoderSettings.h"
#include "mirroring/KVVirtualExtendDisplay.h"
#include "mirroring/MirrorFakes.h"
#include "mirroring/VideoDisplaySession.h"
#include "mirroring_x11/X11Painter.h"
#include "platform/linux/LinuxPlatform.h"
#include "streamserver/mirror_packet_header.h"
#include "support/TestUtil.h"

namespace kavora {
namespace {

using fake::FakeMirrorSink;
using Packet = FakeMirrorSink::Packet;

QString testDisplay() {
    return qEnvironmentVariable("KAVORA_TEST_X_DISPLAY");
}

int countType(const std::vector<Packet>& packets, std::uint16_t type) {
    return static_cast<int>(std::count_if(packets.begin(), packets.end(),
                                          [type](const Packet& p) { return p.type == type; }));
}

// The last decoded frame as 8-bit grey, by ffmpeg.
struct GreyPicture {
    int width = 0, height = 0;
    QByteArray pixels;
    // char may be signed: without the cast a grey of 200 would read as -56. Nothing checks the
    // range, so x and y must lie in a picture whose width was checked first.
    int at(int x, int y) const { return static_cast<std::uint8_t>(pixels[y * width + x]); }
};
GreyPicture lastFrame(const QString& h264, const QString& pgm) {
    QString output;
    // With -update 1 each decoded frame overwrites the same file, so the last one is left.
    test::runProgram("ffmpeg",
                     {"-v", "error", "-y", "-f", "h264", "-i", h264, "-update", "1", "-pix_fmt",
                      "gray", "-f", "image2", pgm},
                     &output, 60000);
    GreyPicture picture;
    QFile file(pgm);
    // Failures come back as a picture of width 0, which the caller has to check.
    if (!file.open(QIODevice::ReadOnly)) return picture;
    const QByteArray data = file.readAll();
    // "P5\n<w> <h>\n255\n" then the pixels.
    const QList<QByteArray> head = data.left(64).split('\n');
    // Pixel bytes may hold newlines too, so the split can give more parts than the header has;
    // only the first three are used.
    if (head.size() < 3 || head[0] != "P5") return picture;
    const QList<QByteArray> size = head[1].split(' ');
    picture.width = size.value(0).toInt();
    picture.height = size.value(1).toInt();
    // The 3 stands for the newlines. For 640 by 360 that is 2 + 7 + 3 + 3 = 15 bytes before the
    // first pixel.
    const qsizetype offset = head[0].size() + head[1].size() + head[2].size() + 3;
    picture.pixels = data.mid(offset);
    // A file cut short counts as no picture, so at() cannot run past the end of one that has a
    // width.
    if (picture.pixels.size() < picture.width * picture.height) picture.width = 0;
    return picture;
}

class X11CaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (testDisplay().isEmpty()) GTEST_SKIP() << "no test X display (KAVORA_TEST_X_DISPLAY)";
        KavoraGlobal::resetForTesting();
        NetworkPorts::reset();
        Timings::reset();
        device_->setMHostIp("127.0.0.1");
        FakeMirrorSink::Options options;
        options.h264Path = h264Path();
        options.keepPayloads = true;
        QString error;
        ASSERT_TRUE(sink_.listen(options, &error)) << error.toStdString();
        // Has to follow both the reset of the ports and listen(), or the session would not send to
        // this sink.
        NetworkPorts::current().mirrorStream = sink_.port();
        // The pointer away from every rectangle the tests capture.
        test::runOnDisplay(testDisplay(), "xdotool", {"mousemove", "5400", "1790"});
    }
    void TearDown() override {
        // The session goes first, while the sink and the members its callback uses are still
        // there. After a skip it is null and this does nothing.
        session_.reset();
        sink_.stop();
        KavoraGlobal::resetForTesting();
        NetworkPorts::reset();
    }
    QString h264Path() const { return dir_.file("stream.h264"); }

    // The real X11 capture and encoder, with the main screen set to a rectangle of the test
    // screen.
    void startSession(
        const QRect& main,
        std::function<std::unique_ptr<VirtualDisplayProvider>()> virtualDisplay = nullptr) {
        // Everything is the real desktop set-up except the main screen's rectangle and, if one is
        // given, the virtual display.
        VideoSessionEnvironment env = PlatformServices::linuxDesktop(testDisplay()).cast.video;
        env.mainScreenRect = [main] { return std::optional<QRect>(main); };
        if (virtualDisplay) env.makeVirtualDisplayProvider = std::move(virtualDisplay);
        session_ = std::make_unique<VideoDisplaySession>(device_, std::move(env));
        // Set before the start, so that a status reported early is not lost.
        session_->setMonitorCallback([this](std::int32_t s) { statuses_.push_back(s); });
        session_->startMrror();
    }
    bool waitForFrames(int n, int timeoutMs = 60000) {
        // Counts all frames the sink holds, not new ones: waiting for 40 after waiting for 10
        // means 30 more.
        return test::waitUntil(
            [&] { return countType(sink_.packets(), MIRROR_PACKET_SCREEN_FRAME) >= n; }, timeoutMs);
    }
    void stop() {
        session_->stopMirror();
        // Stopping may still be under way when stopMirror() returns, so the recorded stream is
        // read only after the session is idle.
        ASSERT_TRUE(test::waitUntil([&] { return !session_->isBusy(); }, 20000));
    }

    test::TempDir dir_;
    DevicePtr device_ = std::make_shared<Device>();
    FakeMirrorSink sink_;
    std::unique_ptr<VideoDisplaySession> session_;
    std::vector<std::int32_t> statuses_;
};

struct SizeCase {
    QSize screen;
    QSize encoded;
};

class X11CaptureSizes : public X11CaptureTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(X11CaptureSizes, EveryFrameDecodesAtTheEncodedSizeWithKeyFramesWhereTheRulesPutThem) {
    const SizeCase c = GetParam();
    test::X11Painter painter(testDisplay(), QRect(QPoint(0, 0), c.screen), 0x203040);
    ASSERT_TRUE(painter.ok());
    painter.startMoving(30);
    startSession(QRect(QPoint(0, 0), c.screen));
    EXPECT_EQ(session_->encodedSize(), c.encoded);
    ASSERT_TRUE(waitForFrames(10));
    // A key frame at least every 400 ms from now on.
    session_->changeEncoderAttributeRelated({.idrReq = {}, .idrInterval = 400, .size = {}});
    ASSERT_TRUE(waitForFrames(40));
    stop();
    painter.stopMoving();

    const auto packets = sink_.packets();
    ASSERT_EQ(packets.front().type, MIRROR_PACKET_SCREEN_CONFIG);
    // Frame n is a key frame exactly when a configuration went just before it.
    std::vector<bool> expectedKey;
    for (std::size_t i = 0; i < packets.size(); ++i) {
        if (packets[i].type == MIRROR_PACKET_SCREEN_FRAME)
            expectedKey.push_back(i > 0 && packets[i - 1].type == MIRROR_PACKET_SCREEN_CONFIG);
    }
    QString errors;
    const auto frames = test::probeFrames(h264Path(), &errors);
    ASSERT_EQ(frames.size(), expectedKey.size()) << errors.toStdString();
    EXPECT_TRUE(errors.trimmed().isEmpty()) << errors.toStdString();
    int keys = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(frames[i].width, c.encoded.width());
        EXPECT_EQ(frames[i].height, c.encoded.height());
        EXPECT_EQ(frames[i].keyFrame, expectedKey[i]);
        keys += frames[i].keyFrame ? 1 : 0;
    }
    EXPECT_GE(keys, 2);  // the first, then by the interval
    EXPECT_LT(keys, static_cast<int>(frames.size()) / 2);
    EXPECT_TRUE(statuses_.empty());
}

// The first size goes through unchanged. The second is scaled by 0.6 to a height of 1080: 2880 *
// 0.6 = 1728 and 1800 * 0.6 = 1080.
INSTANTIATE_TEST_SUITE_P(Screens, X11CaptureSizes,
                         ::testing::Values(SizeCase{{1920, 1080}, {1920, 1080}},
                                           SizeCase{{2880, 1800}, {1728, 1080}}),
                         [](const ::testing::TestParamInfo<SizeCase>& info) {
                             // Test names allow letters, digits and underscores, so the sizes are
                             // joined with an x.
                             return std::to_string(info.param.screen.width()) + "x" +
                                    std::to_string(info.param.screen.height());
                         });

TEST_F(X11CaptureTest, ThePointerMovedWithXdotoolIsInThePicture) {
    test::X11Painter painter(testDisplay(), QRect(0, 0, 640, 360), 0x808080);
    ASSERT_TRUE(painter.ok());
    ASSERT_EQ(test::runOnDisplay(testDisplay(), "xdotool", {"mousemove", "100", "100"}), 0);
    startSession(QRect(0, 0, 640, 360));
    ASSERT_TRUE(waitForFrames(3));
    // Only the pointer moves: that alone makes a new picture.
    const std::uint64_t grabbed = session_->captureStats().framesGrabbed;
    ASSERT_EQ(test::runOnDisplay(testDisplay(), "xdotool", {"mousemove", "400", "250"}), 0);
    ASSERT_TRUE(
        test::waitUntil([&] { return session_->captureStats().framesGrabbed > grabbed; }, 20000));
    // Frames already sent may still show the old place. Three more after the new grab put the new
    // one into the last picture.
    const int frames = countType(sink_.packets(), MIRROR_PACKET_SCREEN_FRAME);
    ASSERT_TRUE(waitForFrames(frames + 3));
    stop();

    const GreyPicture picture = lastFrame(h264Path(), dir_.file("last.pgm"));
    // The size has to be right before contrast() reads any pixels.
    ASSERT_EQ(picture.width, 640);
    ASSERT_EQ(picture.height, 360);
    // The largest difference from the painted grey, 0x80 = 128, in a square of 25 by 25 pixels.
    // The centre must be at least 12 pixels from each edge.
    auto contrast = [&](int cx, int cy) {
        int most = 0;
        for (int y = cy - 12; y <= cy + 12; ++y)
            for (int x = cx - 12; x <= cx + 12; ++x)
                most = std::max(most, std::abs(picture.at(x, y) - 128));
        return most;
    };
    EXPECT_GT(contrast(400, 250), 60);  // the pointer is drawn where it is
    EXPECT_LT(contrast(100, 100), 20);  // and no longer where it was
    // A place the pointer never visited, to show how little the encoding alone changes the grey.
    EXPECT_LT(contrast(550, 60), 20);
}

TEST_F(X11CaptureTest, AStillScreenRepeatsUntilDamageSaysItChanged) {
    test::X11Painter painter(testDisplay(), QRect(0, 0, 640, 360), 0x336699);
    ASSERT_TRUE(painter.ok());
    startSession(QRect(0, 0, 640, 360));
    // A reference to the live counters, so the waits below see them move; grabbed and before are
    // copies that stay put.
    const CaptureStats& stats = session_->captureStats();
    ASSERT_TRUE(test::waitUntil([&] { return stats.framesRepeated >= 8; }, 30000));
    EXPECT_LE(stats.framesGrabbed, 2u);  // nothing changed: no new grabs
    const std::uint64_t grabbed = stats.framesGrabbed;
    painter.fill(QRect(10, 10, 100, 100), 0xff0000);
    // Waiting between the two fills keeps them from being taken together in one grab.
    ASSERT_TRUE(test::waitUntil([&] { return stats.framesGrabbed > grabbed; }, 20000));
    painter.fill(QRect(300, 200, 100, 100), 0x00ff00);
    ASSERT_TRUE(test::waitUntil([&] { return stats.framesGrabbed > grabbed + 1; }, 20000));
    // A change outside the captured rectangle is not a new picture.
    test::spin(300);
    const std::uint64_t before = stats.framesGrabbed;
    // Made after the count was read, so its appearing on the screen is tested as an outside change
    // as well.
    test::X11Painter outside(testDisplay(), QRect(1000, 600, 200, 200), 0x00ff00);
    outside.fill(QRect(0, 0, 100, 100), 0xffffff);
    test::spin(500);
    EXPECT_EQ(stats.framesGrabbed, before);
    stop();
    EXPECT_TRUE(statuses_.empty());
}

TEST_F(X11CaptureTest, RepeatsOfAStillScreenShrinkToAFewBytesAndAChangeStillShowsInFull) {
    test::X11Painter painter(testDisplay(), QRect(0, 0, 640, 360), 0x808080);
    ASSERT_TRUE(painter.ok());
    startSession(QRect(0, 0, 640, 360));  // 20 frames a second
    const CaptureStats& stats = session_->captureStats();
    // A second of sharpening repeats, then the ones coded as unchanged.
    ASSERT_TRUE(test::waitUntil([&] { return stats.framesRepeated >= 32; }, 30000));
    const int stillFrames = countType(sink_.packets(), MIRROR_PACKET_SCREEN_FRAME);
    painter.fill(QRect(200, 100, 200, 150), 0xffffff);
    ASSERT_TRUE(waitForFrames(stillFrames + 6));
    stop();

    std::vector<std::uint32_t> sizes;
    for (const Packet& p : sink_.packets())
        if (p.type == MIRROR_PACKET_SCREEN_FRAME) sizes.push_back(p.length);
    ASSERT_GE(stillFrames, 30);
    // The last still ones were coded as unchanged; the change is coded in full (a flat white
    // block is small too, so only relative to them).
    const std::uint32_t stillMost =
        *std::max_element(sizes.begin() + stillFrames - 6, sizes.begin() + stillFrames);
    EXPECT_LT(stillMost, 400u);
    EXPECT_GT(*std::max_element(sizes.begin() + stillFrames, sizes.end()), 2 * stillMost);
    QString errors;
    EXPECT_EQ(test::probeFrames(h264Path(), &errors).size(), sizes.size());
    EXPECT_TRUE(errors.trimmed().isEmpty()) << errors.toStdString();
    const GreyPicture picture = lastFrame(h264Path(), dir_.file("last.pgm"));
    ASSERT_EQ(picture.width, 640);
    EXPECT_GT(picture.at(300, 175), 220);  // the change, at the receiver
    EXPECT_NEAR(picture.at(100, 300), 128, 12);
}

TEST_F(X11CaptureTest, AChangeDrawnBetweenTheCheckAndTheGrabIsReportedAtTheNextCheck) {
    // At a steady rate a change often lands just after the check for damage and before the
    // grab; each must still be reported by the next check, or every second frame goes unseen.
    const QRect rect(0, 0, 320, 180);
    test::X11Painter painter(testDisplay(), rect, 0x102030);
    ASSERT_TRUE(painter.ok());
    auto source = makeX11ScreenSource(testDisplay());
    ASSERT_TRUE(source->start(rect)) << source->lastError().toStdString();
    ASSERT_TRUE(source->hasNewFrame());
    ASSERT_TRUE(source->grab());
    painter.fill(QRect(0, 0, 320, 180), 0x203040);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(test::waitUntil([&] { return source->hasNewFrame(); }, 5000));
        painter.fill(QRect(0, 0, 320, 180), 0x304050 + 0x101010 * std::uint32_t(i % 4));
        ASSERT_TRUE(source->grab());
    }
    // The last change was drawn before the last grab: one more check sees it, then quiet.
    ASSERT_TRUE(test::waitUntil([&] { return source->hasNewFrame(); }, 5000));
    ASSERT_TRUE(source->grab());
    test::spin(200);
    EXPECT_FALSE(source->hasNewFrame());
}

TEST_F(X11CaptureTest, ContentDrawnSixtyTimesASecondIsGrabbedAtThatRate) {
    const QRect rect(0, 0, 320, 180);
    test::X11Painter painter(testDisplay(), rect, 0x202020);
    ASSERT_TRUE(painter.ok());
    painter.startMoving(60);
    VideoSessionEnvironment env = PlatformServices::linuxDesktop(testDisplay()).cast.video;
    env.mainScreenRect = [rect] { return std::optional<QRect>(rect); };
    session_ = std::make_unique<VideoDisplaySession>(device_, std::move(env));
    session_->changeEncoderAttributeRelated(
        {.idrReq = {}, .idrInterval = {}, .size = checkedEncoderSize(320, 180, 60, 0)});
    session_->startMrror();
    ASSERT_TRUE(waitForFrames(20));
    const CaptureStats& stats = session_->captureStats();
    const std::uint64_t grabbed = stats.framesGrabbed;
    const int drawn = painter.framesDrawn();
    test::spin(1500);
    const double grabs = double(stats.framesGrabbed - grabbed);
    const double changes = painter.framesDrawn() - drawn;
    painter.stopMoving();
    stop();
    // Every change is a new picture; a lost half would show as about one grab in two. Some
    // slack for a busy machine, on which a tick may come late.
    EXPECT_GE(grabs, 0.75 * changes) << grabs << " grabs of " << changes << " changes";
}

TEST_F(X11CaptureTest, TheVirtualDisplayRegionIsCapturedOnceSwitchedOn) {
    const QRect region(2880, 0, 2560, 1600);
    test::X11Painter painter(testDisplay(), region, 0x404040);
    ASSERT_TRUE(painter.ok());
    painter.startMoving(20);
    // Source 1 asks for the extended display. It is set before the session starts, which is when
    // the source is chosen.
    KavoraGlobal::setCastSourceType(1);
    startSession(QRect(0, 0, 2880, 1800), [region] {
        return std::make_unique<test::RegionVirtualDisplayProvider>(region, 500);
    });
    ASSERT_TRUE(session_->isCastSourceExtendDisplay());
    // 2560 by 1600 scales to the same size as the 2880 by 1800 main screen would, so the size
    // alone does not show which one is captured; the checks around it do.
    EXPECT_EQ(session_->encodedSize(), QSize(1728, 1080));
    ASSERT_TRUE(waitForFrames(10));
    EXPECT_TRUE(session_->virtualDisplay()->isEnableGetFrame());
    stop();
    painter.stopMoving();
    const auto frames = test::probeFrames(h264Path());
    ASSERT_GE(frames.size(), 10u);
    for (const auto& f : frames) {
        EXPECT_EQ(f.width, 1728);
        EXPECT_EQ(f.height, 1080);
    }
}

TEST_F(X11CaptureTest, ARandrMonitorThatDoesNotFitIsReportedAndTheCastShowsTheMainScreen) {
    // The test screen's one monitor covers all of it, and it cannot grow.
    auto provider = makeX11VirtualDisplayProvider(testDisplay());
    QString error;
    ASSERT_FALSE(provider->create(2560, 1600, true, &error));
    EXPECT_FALSE(error.isEmpty());

    KavoraGlobal::setCastSourceType(1);
    // No provider is passed, so the session uses the desktop's own. It has to carry on with the
    // main screen and keep the error for the caller.
    startSession(QRect(0, 0, 640, 360));
    EXPECT_FALSE(session_->isCastSourceExtendDisplay());
    EXPECT_FALSE(session_->virtualDisplayError().isEmpty());
    EXPECT_EQ(session_->encodedSize(), QSize(640, 360));
    EXPECT_TRUE(waitForFrames(2));
}

TEST_F(X11CaptureTest, ARectangleOffTheScreenReportsStatusMinusOne) {
    startSession(QRect(20000, 20000, 640, 360));
    ASSERT_TRUE(test::waitUntil([&] { return !statuses_.empty(); }, 30000));
    // Compares the whole list, so a second report or another status before it would fail as well.
    EXPECT_EQ(statuses_, std::vector<std::int32_t>{-1});
}

}  // namespace
}  // namespace kavora
