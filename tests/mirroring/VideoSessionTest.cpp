// The video session end to end against the fake receiver's mirror sink, with a fake screen and
// the real encoder.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>

#include "core/KavoraGlobal.h"
#include "core/NetworkPorts.h"
#include "core/Timings.h"
#include "core/UserDefaultsKeys.h"
#include "core/VirtualDisplayRect.h"
#include "fakereceiver/FakeMirrorSink.h"
#include "mirroring/EncoderSettings.h"
#include "mirroring/KVVirtualExtendDisplay.h"
#include "mirroring/MirrorFakes.h"
#include "mirroring/SafeModeScramble.h"
#include "mirroring/VideoDisplaySession.h"
#include "platform/UserDefaults.h"
#include "platform/linux/LinuxPlatform.h"
#include "streamserver/mirror_packet_header.h"
#include "support/TestUtil.h"

namespace kavora {
namespace {

using fake::FakeMirrorSink;
using Packet = FakeMirrorSink::Packet;

// Counts by packet type alone. The payload is not looked at.
int countType(const std::vector<Packet>& packets, std::uint16_t type) {
    return static_cast<int>(std::count_if(packets.begin(), packets.end(),
                                          [type](const Packet& p) { return p.type == type; }));
}

// In H.264, NAL unit type 5 is a slice of an IDR picture, one that can be decoded without any
// earlier frame. One such unit in the payload is enough.
bool isKeyFrame(const Packet& p) {
    const auto types = test::nalTypes(p.payload);
    return std::find(types.begin(), types.end(), 5) != types.end();
}

// Every configuration is followed by a key frame, and every key frame follows a configuration.
void expectConfigurationBeforeEveryKeyFrame(const std::vector<Packet>& packets) {
    // Checks neighbours in both directions, so a list that ends with a configuration fails, and so
    // does one that opens with a key frame. It looks for the plain frame type, so it does not fit
    // a stream sent in safe mode.
    for (std::size_t i = 0; i < packets.size(); ++i) {
        SCOPED_TRACE(i);
        if (packets[i].type == MIRROR_PACKET_SCREEN_CONFIG) {
            ASSERT_LT(i + 1, packets.size());
            EXPECT_EQ(packets[i + 1].type, MIRROR_PACKET_SCREEN_FRAME);
            EXPECT_TRUE(isKeyFrame(packets[i + 1]));
        } else if (isKeyFrame(packets[i])) {
            ASSERT_GT(i, 0u);
            EXPECT_EQ(packets[i - 1].type, MIRROR_PACKET_SCREEN_CONFIG);
        }
    }
}

// The session sends to a fake sink on this machine while a fake screen supplies the pictures, and
// control_ steers that screen from the test. Usually a test calls listen, then startSession, then
// waits on the sink's packets, the capture statistics or statuses_.
class VideoSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        KavoraGlobal::resetForTesting();
        NetworkPorts::reset();
        Timings::reset();
        device_->setMHostIp("127.0.0.1");
    }
    void TearDown() override {
        // The session goes first, so that stopping the sink does not look like a lost connection
        // to it. It also has to be gone before the members are destroyed: statuses_ is declared
        // after session_, would go before it, and is written by the session's callback.
        session_.reset();
        sink_.stop();
        KavoraGlobal::resetForTesting();
        NetworkPorts::reset();
    }

    // Has to run before startSession, since it stores the port the session connects to. The path
    // and keepPayloads are set here whatever the caller passes: the checks on NAL units need the
    // payloads, and probeFrames needs the file.
    void listen(FakeMirrorSink::Options options = {}) {
        options.h264Path = h264Path();
        options.keepPayloads = true;
        QString error;
        // A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_TRUE(sink_.listen(options, &error)) << error.toStdString();
        NetworkPorts::current().mirrorStream = sink_.port();
    }
    QString h264Path() const { return dir_.file("stream.h264"); }

    // Everything but the screen is real by default, the encoder included. A virtual display
    // provider has to be passed in by the tests that cast an extended display.
    VideoSessionEnvironment environment(
        QRect main = QRect(0, 0, 640, 360),
        std::function<std::unique_ptr<VirtualDisplayProvider>()> virtualDisplay = nullptr) {
        VideoSessionEnvironment env;
        // The source holds the control by shared pointer, so the capture side can still read it
        // while the fixture is coming down.
        auto control = control_;
        env.makeScreenSource = [control] {
            return std::make_unique<test::FakeScreenSource>(control);
        };
        env.mainScreenRect = [main] { return std::optional<QRect>(main); };
        env.makeVirtualDisplayProvider = std::move(virtualDisplay);
        env.makeEncoder = [](const VideoEncoderConfig& c) { return makeVideoEncoder(c); };
        return env;
    }

    void startSession(VideoSessionEnvironment env) {
        session_ = std::make_unique<VideoDisplaySession>(device_, std::move(env));
        // Set before the start, so that not even a failure during the start goes unrecorded.
        session_->setMonitorCallback([this](std::int32_t s) { statuses_.push_back(s); });
        session_->startMrror();
    }

    // Counts configurations and frames alike: two packets are the first configuration and its key
    // frame. The long limit is for loaded machines and costs nothing when the packets come sooner.
    bool waitForPackets(std::size_t n, int timeoutMs = 30000) {
        return test::waitUntil([&] { return sink_.packets().size() >= n; }, timeoutMs);
    }
    bool waitForType(std::uint16_t type, int count, int timeoutMs = 30000) {
        return test::waitUntil([&] { return countType(sink_.packets(), type) >= count; },
                               timeoutMs);
    }

    test::TempDir dir_;
    DevicePtr device_ = std::make_shared<Device>();
    std::shared_ptr<test::FakeScreenControl> control_ = std::make_shared<test::FakeScreenControl>();
    FakeMirrorSink sink_;
    std::unique_ptr<VideoDisplaySession> session_;
    // Every status the session reports, in order. The tests compare the whole list, so a second
    // report of the same failure shows up too.
    std::vector<std::int32_t> statuses_;
};

// Runs one session through two captures of different size and looks at it twice: as packets, and
// as the frames a decoder gets out of the recorded stream.
TEST_F(VideoSessionTest, EveryStartBeginsWithConfigurationThenAKeyFrame) {
    listen();
    startSession(environment());
    EXPECT_EQ(session_->encodedSize(), QSize(640, 360));
    ASSERT_TRUE(waitForPackets(8));
    auto packets = sink_.packets();
    EXPECT_EQ(packets[0].type, MIRROR_PACKET_SCREEN_CONFIG);
    // Types 7 and 8 are the sequence and picture parameter sets of H.264, which a decoder needs
    // before the first key frame.
    EXPECT_EQ(test::nalTypes(packets[0].payload), (std::vector<int>{7, 8}));
    EXPECT_TRUE(isKeyFrame(packets[1]));

    // The receiver asks for a smaller picture: capture restarts at 320 x 180.
    session_->changeEncoderAttributeRelated(test::sizeChange(320, 180, 20));
    // The size changes with the call itself, before any packet of the new capture has arrived.
    EXPECT_EQ(session_->encodedSize(), QSize(320, 180));
    ASSERT_TRUE(waitForType(MIRROR_PACKET_SCREEN_CONFIG, 2));
    // Counted after the second configuration, so the five packets waited for next belong to the
    // smaller picture.
    const std::size_t seen = sink_.packets().size();
    ASSERT_TRUE(waitForPackets(seen + 5));
    session_->stopMirror();
    // The frame count from the file is compared with the packets further down, so nothing may
    // still be on its way when they are read.
    ASSERT_TRUE(test::waitUntil([&] { return !session_->isBusy(); }));

    packets = sink_.packets();
    EXPECT_EQ(countType(packets, MIRROR_PACKET_SCREEN_CONFIG), 2);
    expectConfigurationBeforeEveryKeyFrame(packets);
    for (const Packet& p : packets)
        EXPECT_GT(p.length, 0u);

    // What the receiver decodes: every frame, at the size in force when it was sent.
    QString errors;
    const auto frames = test::probeFrames(h264Path(), &errors);
    ASSERT_EQ(static_cast<int>(frames.size()), countType(packets, MIRROR_PACKET_SCREEN_FRAME))
        << errors.toStdString();
    int keyFrames = 0;
    bool small = false;
    for (const auto& f : frames) {
        if (f.keyFrame) {
            ++keyFrames;
            // The first key frame opens the large picture and the second the small one. The flag
            // keeps its value over the frames between, so each of them is checked against the size
            // of the key frame before it.
            small = keyFrames == 2;
        }
        EXPECT_EQ(f.width, small ? 320 : 640);
        EXPECT_EQ(f.height, small ? 180 : 360);
    }
    EXPECT_EQ(keyFrames, 2);
    EXPECT_TRUE(statuses_.empty());  // a requested stop reports nothing
}

TEST_F(VideoSessionTest, ChangesInsideTheRestartWindowStartOneCaptureAndEqualOnesNone) {
    listen();
    startSession(environment());
    ASSERT_TRUE(waitForPackets(4));
    // Asks for what is already in force: nothing restarts.
    session_->changeEncoderAttributeRelated(test::sizeChange(640, 360, 20, 0));
    // A restart would have ended the capture at this point, so the check comes directly after the
    // call.
    EXPECT_TRUE(session_->isCapturing());

    Timings::current().encoderRestartDelay = 300;  // a wide window, whatever the machine's load
    session_->changeEncoderAttributeRelated(test::sizeChange(320, 180, 20));
    session_->changeEncoderAttributeRelated(test::sizeChange(480, 270, 25));
    // The later request replaces the earlier one, in size and in frame rate.
    EXPECT_EQ(session_->encodedSize(), QSize(480, 270));
    EXPECT_EQ(session_->fps(), 25);
    ASSERT_TRUE(waitForType(MIRROR_PACKET_SCREEN_CONFIG, 2));
    // More than three times the restart delay: a second restart, one for each request, would have
    // sent a third configuration by now.
    test::spin(1000);
    EXPECT_EQ(countType(sink_.packets(), MIRROR_PACKET_SCREEN_CONFIG), 2);
    // The width the receiver asked for was refused: no change at all.
    session_->changeEncoderAttributeRelated(test::sizeChange(16, 180, 20));
    EXPECT_EQ(session_->encodedSize(), QSize(480, 270));
    EXPECT_TRUE(session_->isCapturing());
}

// Turns key frames on request on and off again while the stream runs.
TEST_F(VideoSessionTest, IdrRequestsAndIntervalForceKeyFrames) {
    listen();
    startSession(environment());
    ASSERT_TRUE(waitForPackets(4));
    session_->changeEncoderAttributeRelated({.idrReq = 1, .idrInterval = {}, .size = {}});
    const std::size_t from = sink_.packets().size();
    ASSERT_TRUE(waitForPackets(from + 8));
    session_->changeEncoderAttributeRelated({.idrReq = 0, .idrInterval = {}, .size = {}});
    auto packets = sink_.packets();
    // While asked for, every frame is a key frame behind its configuration.
    for (std::size_t i = from + 2; i < from + 8; ++i) {
        SCOPED_TRACE(i);
        if (packets[i].type == MIRROR_PACKET_SCREEN_FRAME) {
            EXPECT_TRUE(isKeyFrame(packets[i]));
        }
    }
    expectConfigurationBeforeEveryKeyFrame(packets);
    const int configs = countType(sink_.packets(), MIRROR_PACKET_SCREEN_CONFIG);
    test::spin(500);
    // One more configuration is allowed, for a key frame that was already under way when the
    // request was withdrawn. If the request still held, there would be several in half a second.
    EXPECT_LE(countType(sink_.packets(), MIRROR_PACKET_SCREEN_CONFIG), configs + 1);
}

TEST_F(VideoSessionTest, AStillScreenRepeatsTheLastPictureUntilItChanges) {
    listen();
    control_->changing = false;  // one picture, then nothing new
    startSession(environment());
    ASSERT_TRUE(waitForPackets(2));
    // A reference, not a copy: the waits below read the counters again each time and see the
    // capture move on.
    const CaptureStats& stats = session_->captureStats();
    ASSERT_TRUE(test::waitUntil([&] { return stats.framesRepeated >= 5; }, 20000));
    EXPECT_EQ(stats.framesGrabbed, 1u);
    ASSERT_TRUE(waitForPackets(7));  // the repeats reach the receiver

    // Repeats come at the frame rate, one per 50 ms tick, never a burst: over two seconds, no
    // more of them than ticks passed. They are counted where the capture thread hands them to
    // the encoder, since the encoder's pace is not the tick's: after a stall it sends the stalled
    // frame and the two that waited for it back to back. The bound allows for the tick at the
    // window's end and for hand-overs up to three frame times after their tick (a wait of up to
    // one for the encoder, and a thread that a loaded machine runs late).
    QElapsedTimer window;
    window.start();
    const std::uint64_t repeatedBefore = stats.framesRepeated;
    test::spin(2000);
    const std::uint64_t repeated = stats.framesRepeated - repeatedBefore;
    // Two seconds are about 40 ticks, so at most about 44 repeats pass. The real elapsed time is
    // used because the wait may last longer than asked.
    const auto ticks = static_cast<std::uint64_t>(window.elapsed()) / 50;
    EXPECT_GT(repeated, 0u);
    EXPECT_LE(repeated, ticks + 4);
    EXPECT_EQ(stats.framesGrabbed, 1u);

    // A changing screen is never repeated: ten more of its pictures, and no repeat among them.
    control_->changing = true;
    // Two new pictures have to arrive before the repeats are read, since one more repeat can still
    // be counted while the screen is being switched over.
    ASSERT_TRUE(test::waitUntil([&] { return stats.framesGrabbed >= 3; }, 20000));
    const std::uint64_t repeats = stats.framesRepeated;
    ASSERT_TRUE(test::waitUntil([&] { return stats.framesGrabbed >= 13; }, 20000));
    EXPECT_EQ(stats.framesRepeated, repeats);
}

// With a still screen there is no new picture to encode at the new size, so the session has to
// scale the one it kept.
TEST_F(VideoSessionTest, ARepeatAfterASizeChangeIsScaledFromTheKeptPicture) {
    listen();
    control_->changing = false;
    startSession(environment());
    const CaptureStats& stats = session_->captureStats();
    ASSERT_TRUE(test::waitUntil([&] { return stats.framesRepeated >= 3; }, 20000));
    // Sent once repeats are running, so the picture in use is already the kept one and not a fresh
    // grab.
    session_->changeEncoderAttributeRelated(test::sizeChange(320, 180, 20));
    ASSERT_TRUE(waitForType(MIRROR_PACKET_SCREEN_CONFIG, 2));
    const std::size_t seen = sink_.packets().size();
    ASSERT_TRUE(waitForPackets(seen + 3));
    session_->stopMirror();
    ASSERT_TRUE(test::waitUntil([&] { return !session_->isBusy(); }));
    EXPECT_EQ(control_->grabs, 1);  // the screen was read once; the rest are repeats

    const auto frames = test::probeFrames(h264Path());
    ASSERT_GE(frames.size(), 6u);
    int keys = 0;
    for (const auto& f : frames) {
        // Counted before the size is checked, so the second key frame itself must already be 320 x
        // 180, and so must every frame after it.
        keys += f.keyFrame ? 1 : 0;
        EXPECT_EQ(f.width, keys >= 2 ? 320 : 640);
        EXPECT_EQ(f.height, keys >= 2 ? 180 : 360);
    }
    EXPECT_EQ(keys, 2);
}

TEST_F(VideoSessionTest, AReceiverThatClosesTheStreamGetsStatusMinusOne) {
    FakeMirrorSink::Options options;
    // Lets the stream get going, with a configuration and some frames, before the sink hangs up.
    // The loss is thus met in the middle of a running capture.
    options.closeAfterPackets = 5;
    listen(options);
    startSession(environment());
    ASSERT_TRUE(test::waitUntil([&] { return !statuses_.empty(); }, 30000));
    EXPECT_EQ(statuses_, std::vector<std::int32_t>{-1});
    EXPECT_FALSE(session_->isCapturing());
    // By the time the status is reported the session has already wound down; the caller need not
    // stop it first.
    EXPECT_FALSE(session_->isBusy());
}

TEST_F(VideoSessionTest, AStreamThatCannotConnectGetsStatusMinusOne) {
    listen();
    // Listening and then stopping gives a port number that was free a moment ago, so the
    // connection is refused without a fixed number in the test. The number is read while the sink
    // still listens.
    const quint16 closedPort = sink_.port();
    sink_.stop();  // nothing listens there any more
    NetworkPorts::current().mirrorStream = closedPort;
    startSession(environment());
    ASSERT_TRUE(test::waitUntil([&] { return !statuses_.empty(); }, 30000));
    EXPECT_EQ(statuses_, std::vector<std::int32_t>{-1});
}

TEST_F(VideoSessionTest, AStopWhileConnectingNeverStartsACapture) {
    listen();
    startSession(environment());
    session_->stopMirror();  // before the connection is made
    ASSERT_TRUE(test::waitUntil([&] { return !session_->isBusy(); }, 20000));
    // Gives a connection that was already being made the time to complete, which must not bring
    // the capture to life after the stop.
    test::spin(300);
    EXPECT_FALSE(session_->isCapturing());
    EXPECT_TRUE(sink_.packets().empty());
    EXPECT_TRUE(statuses_.empty());
}

// The connection succeeds here and the screen source fails, the other way round from the test of
// the closed port. Both must reach the caller as the same status.
TEST_F(VideoSessionTest, CaptureThatCannotStartGetsStatusMinusOne) {
    listen();
    control_->failStart = true;
    startSession(environment());
    ASSERT_TRUE(test::waitUntil([&] { return !statuses_.empty(); }, 30000));
    EXPECT_EQ(statuses_, std::vector<std::int32_t>{-1});
    test::spin(300);
    EXPECT_EQ(statuses_.size(), 1u);  // once, not again when the stream closes
    EXPECT_TRUE(sink_.packets().empty());
}

TEST_F(VideoSessionTest, APictureThatCannotBeReadIsNotSent) {
    listen();
    control_->failGrab = true;
    startSession(environment());
    // Ten attempts show that a failed read does not end the capture; the session goes on trying.
    ASSERT_TRUE(test::waitUntil([&] { return control_->grabs >= 10; }, 30000));
    test::spin(200);
    // Not even a configuration is sent, since it goes out with the first picture that could be
    // encoded.
    EXPECT_TRUE(sink_.packets().empty());
    EXPECT_EQ(session_->captureStats().framesSent, 0u);
}

TEST_F(VideoSessionTest, PauseDropsFramesAndKeepsTheStream) {
    listen();
    startSession(environment());
    ASSERT_TRUE(waitForPackets(3));
    session_->setPauseResumeMark(true);
    // Frames that were past the pause check when it was set may still arrive. They are let through
    // before the count is taken.
    test::spin(200);
    const std::size_t paused = sink_.packets().size();
    // Ten frame times at 50 ms, so a stream that was not held back would show clearly.
    test::spin(500);
    EXPECT_EQ(sink_.packets().size(), paused);
    EXPECT_TRUE(session_->pauseCast());
    session_->setPauseResumeMark(false);
    // The packets go on counting in the same sink over the same stream, with no second start and
    // no status reported.
    EXPECT_TRUE(waitForPackets(paused + 3));
    EXPECT_TRUE(statuses_.empty());
}

TEST_F(VideoSessionTest, SafeModeScramblesEveryFrame) {
    listen();
    // Set before the session starts, so that the very first frame is already covered.
    KavoraGlobal::setIsSafeMode(true);
    startSession(environment());
    ASSERT_TRUE(waitForType(MIRROR_PACKET_SCREEN_FRAME_SCRAMBLED, 3));
    const auto packets = sink_.packets();
    EXPECT_EQ(packets[0].type, MIRROR_PACKET_SCREEN_CONFIG);  // the configuration stays clear
    EXPECT_EQ(countType(packets, MIRROR_PACKET_SCREEN_FRAME), 0);
    const SafeModeKey key = SafeModeKey::defaultKey();
    for (const Packet& p : packets) {
        if (p.type != MIRROR_PACKET_SCREEN_FRAME_SCRAMBLED) continue;
        // A copy, because the unscrambling works in place. The sink's packet keeps its scrambled
        // bytes.
        QByteArray frame = p.payload;
        // Four bytes of start code open a plain H.264 frame, so they tell scrambled from plain.
        // The length is given because the literal begins with a zero byte: read as a C string it
        // would be empty, and every frame starts with an empty prefix.
        EXPECT_FALSE(frame.startsWith(QByteArray("\0\0\0\1", 4)));
        unscrambleSafeModeFrame(reinterpret_cast<std::uint8_t*>(frame.data()), frame.size(), key);
        EXPECT_TRUE(frame.startsWith(QByteArray("\0\0\0\1", 4)));
    }
}

// Resident memory of this process in kilobytes. The second field of statm counts resident pages,
// and the factor 4 takes a page as 4 KiB: 25600 pages make 102400 KB. If the file cannot be read
// the result is 0.
long residentKb() {
    QFile statm("/proc/self/statm");
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * 4 : 0;
}

struct ThreadsCase {
    const char* why;
    // No value means the key is removed, which is not the same as storing 0.
    std::optional<qint64> stored;
    int expected;  // in the encoder's configuration; 0: the encoder's default
};
const ThreadsCase kThreadsCases[] = {
    {"absent: the default", std::nullopt, 0},
    {"a count of one's own", 2, 2},
    {"too many: capped", 99, 16},
    {"below one: the default", -3, 0},
};

// Follows the setting from the user defaults into the configuration the encoder is made with. Each
// case starts a session of its own, since the value is read on the way to making an encoder.
TEST_F(VideoSessionTest, TheEncoderThreadsSettingReachesTheEncoder) {
    listen();
    const QString key = QString::fromLatin1(kKavoraVideoEncoderThreads);
    for (const auto& c : kThreadsCases) {
        SCOPED_TRACE(c.why);
        if (c.stored)
            UserDefaults::standard().setInteger(key, *c.stored);
        else
            UserDefaults::standard().removeObjectForKey(key);
        // Starts at -1 because 0 is a result some cases expect; the wait below ends as soon as any
        // real value is in. It is atomic and shared with the callback, so the encoder may be made
        // on another thread than the one that waits here.
        auto seen = std::make_shared<std::atomic<int>>(-1);
        VideoSessionEnvironment env = environment();
        env.makeEncoder = [seen](const VideoEncoderConfig& config) {
            *seen = config.threads;
            // The real encoder is still made, so the session runs and stops as usual.
            return makeVideoEncoder(config);
        };
        startSession(std::move(env));
        ASSERT_TRUE(test::waitUntil([&] { return *seen >= 0; }));
        EXPECT_EQ(*seen, c.expected);
        session_->stopMirror();
        ASSERT_TRUE(test::waitUntil([&] { return !session_->isBusy(); }));
        session_.reset();
    }
    // Neither SetUp nor TearDown touches the user defaults, so the stored count would otherwise
    // reach later tests.
    UserDefaults::standard().removeObjectForKey(key);
}

// A receiver that cannot keep up must cost frames, not memory: pictures are dropped instead of
// queued, and the session goes on without reporting an error.
TEST_F(VideoSessionTest, ASlowReaderMakesFramesDropWhileMemoryStaysBounded) {
    FakeMirrorSink::Options options;
    // Far slower than any machine makes these frames (a quarter of a megabyte each): a frame
    // takes seconds to read, however slowly a loaded machine captures and encodes.
    options.readBytesPerSecond = 30000;
    // Much smaller than one frame, so the receiver's socket buffer cannot hide how slow the reader
    // is. At 30000 bytes a second, a frame of 250000 bytes takes about eight seconds.
    options.receiveBufferBytes = 32768;
    listen(options);
    control_->noise = true;  // large frames: far more than the reader takes
    startSession(environment(QRect(0, 0, 960, 540)));
    ASSERT_TRUE(waitForType(MIRROR_PACKET_SCREEN_CONFIG, 1));  // the first frame is on its way
    // Measured after the first configuration has arrived, when the encoder is already running, so
    // that its own start-up memory is not taken for growth.
    const long before = residentKb();
    const CaptureStats& stats = session_->captureStats();
    int worstQueue = 0;
    QElapsedTimer watched;
    watched.start();
    // Watched for three seconds at least, and until the drops show.
    const bool dropped = test::waitUntil(
        [&] {
            // Sampled at every poll inside the wait, because the queue is of interest while the
            // reader lags and not at the end.
            worstQueue = std::max(worstQueue, session_->socketWriteQueueCount());
            return watched.elapsed() >= 3000 && stats.framesDropped > 10u;
        },
        60000);
    EXPECT_TRUE(dropped) << stats.framesDropped << " frames dropped";
    // At most one write may wait for the socket at any sample. A backlog of frames would show here
    // well before it showed in memory.
    EXPECT_LE(worstQueue, 1);
    EXPECT_LT(residentKb() - before, 64 * 1024);
    EXPECT_TRUE(statuses_.empty());
}

// Follows a virtual display from its creation through the capture to its removal, and checks what
// is published about it in KavoraGlobal on the way.
TEST_F(VideoSessionTest, TheVirtualDisplayIsCapturedOnceItIsSwitchedOn) {
    listen();
    KavoraGlobal::setCastSourceType(1);
    startSession(environment(QRect(0, 0, 640, 360), [] {
        return std::make_unique<test::RegionVirtualDisplayProvider>(QRect(640, 0, 2560, 1600), 600);
    }));
    EXPECT_TRUE(session_->isCastSourceExtendDisplay());
    // The encoded picture is limited in height: 1600 becomes 1080, a factor of 0.675, and 2560 *
    // 0.675 = 1728 keeps the proportions.
    EXPECT_EQ(session_->encodedSize(), QSize(1728, 1080));
    // The session's own rectangle starts at 0,0, while the published one below keeps the display's
    // place on the desktop, 640 to the right.
    EXPECT_EQ(session_->getMyScreenRect(), QRect(0, 0, 2560, 1600));
    ASSERT_TRUE(test::waitUntil([&] { return session_->isCapturing(); }));
    EXPECT_EQ(KavoraGlobal::getVirtualDisplayID(), 0x1234u);
    EXPECT_EQ(KavoraGlobal::getVirtualDisplayRect(), QRect(640, 0, 2560, 1600));
    // The display may already be on by now on a slow machine, and packets are then allowed, so the
    // check applies only while it is still off.
    if (!session_->virtualDisplay()->isEnableGetFrame()) {
        EXPECT_TRUE(sink_.packets().empty());  // nothing before the display is on
    }
    ASSERT_TRUE(waitForPackets(3));
    EXPECT_TRUE(session_->virtualDisplay()->isEnableGetFrame());
    // The whole display is read at its own size; the reduction to 1728 x 1080 comes after the
    // grab.
    EXPECT_EQ(control_->lastRegionWidth, 2560);
    EXPECT_EQ(control_->lastRegionHeight, 1600);
    session_->stopMirror();
    ASSERT_TRUE(test::waitUntil([&] { return !session_->isBusy(); }));
    // Stopping takes the display away and clears the published rectangle, so that nothing goes on
    // placing positions on a display that is gone.
    EXPECT_EQ(session_->virtualDisplay()->getKVVirtualExtendDisplayId(), 0u);
    EXPECT_TRUE(KavoraGlobal::getVirtualDisplayRect().isEmpty());
}

// The cast goes on with the main screen instead of failing, and the reason stays readable in
// virtualDisplayError.
TEST_F(VideoSessionTest, AVirtualDisplayThatCannotBeMadeFallsBackToTheMainScreen) {
    listen();
    KavoraGlobal::setCastSourceType(1);
    startSession(environment(QRect(0, 0, 640, 360), [] {
        return std::make_unique<test::RegionVirtualDisplayProvider>(QRect(), 0, false);
    }));
    // The session no longer counts as an extended cast, although the cast source set above still
    // asks for one.
    EXPECT_FALSE(session_->isCastSourceExtendDisplay());
    EXPECT_FALSE(session_->virtualDisplayError().isEmpty());
    EXPECT_EQ(session_->encodedSize(), QSize(640, 360));
    ASSERT_TRUE(waitForPackets(3));
    // The size of the region read proves that the main screen is captured, which the encoded size
    // alone would not.
    EXPECT_EQ(control_->lastRegionWidth, 640);
}

}  // namespace
}  // namespace kavora
