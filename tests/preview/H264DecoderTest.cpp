#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <atomic>
#include <mutex>
#include <thread>

#include "core/Device.h"
#include "core/KavoraGlobal.h"
#include "core/Timings.h"
#include "platform/MainQueue.h"
#include "platform/linux/LinuxPlatform.h"
#include "preview/H264Decoder.h"
#include "support/H264Clip.h"
#include "support/TestUtil.h"

using namespace kavora;

namespace {

constexpr char kReceiver[] = "127.0.0.5";

QString md5(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// The libavcodec session, recording the MD5 of every picture it decodes (shown or not) and how
// many sessions were made and ended.
struct SessionLog {
    std::mutex lock;
    QStringList decoded;
    std::atomic<int> made{0};
    std::atomic<int> ended{0};
};

class RecordingSession final : public VideoDecoder {
public:
    RecordingSession(std::unique_ptr<VideoDecoder> real, std::shared_ptr<SessionLog> log)
        : real_(std::move(real)), log_(std::move(log)) {
        ++log_->made;
    }
    ~RecordingSession() override { ++log_->ended; }
    std::shared_ptr<const DecodedPicture> decode(const std::uint8_t* data, std::size_t length,
                                                 QString* error) override {
        auto picture = real_->decode(data, length, error);
        if (picture) {
            std::lock_guard<std::mutex> guard(log_->lock);
            log_->decoded << md5(picture->packedPlanes());
        }
        return picture;
    }
    bool convertToBgra(const DecodedPicture& picture, std::uint8_t* dst, int stride,
                       QString* error) override {
        return real_->convertToBgra(picture, dst, stride, error);
    }

private:
    std::unique_ptr<VideoDecoder> real_;
    std::shared_ptr<SessionLog> log_;
};

MakeVideoDecoder recordingSessions(std::shared_ptr<SessionLog> log) {
    return [log](const QByteArray& sps, const QByteArray& pps, QString* error) {
        std::unique_ptr<VideoDecoder> real = makeH264VideoDecoder(sps, pps, error);
        return real ? std::make_unique<RecordingSession>(std::move(real), log) : nullptr;
    };
}

struct PictureDelegate : H264DecoderDelegate {
    std::vector<QImage> pictures;
    std::vector<std::pair<std::int64_t, qint64>> results;  // result, ms after the start
    QElapsedTimer clock;
    void h264Decoder(H264Decoder*, const QImage& picture) override {
        EXPECT_TRUE(MainQueue::isCurrent());
        pictures.push_back(picture);
    }
    void detectFirstFrameResult(std::int64_t result) override {
        results.emplace_back(result, clock.elapsed());
    }
};

void chooseReceiver(const QString& ip) {
    auto device = std::make_shared<Device>();
    device->setMHostIp(ip);
    KavoraGlobal::setChoseDevice(device);
}

void push(H264Decoder& decoder, const QByteArray& bytes, int flag, const QString& from) {
    decoder.decodeFrameData(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                            static_cast<std::int32_t>(bytes.size()), flag, from);
}

class H264DecoderTest : public ::testing::Test {
protected:
    void SetUp() override {
        KavoraGlobal::resetForTesting();
        Timings::reset();
        chooseReceiver(kReceiver);
        clip_ = test::H264Clip::make(dir_.path());
        ASSERT_TRUE(clip_);
    }
    void TearDown() override {
        KavoraGlobal::resetForTesting();
        Timings::reset();
    }
    void pushClip(H264Decoder& decoder, const QString& from = kReceiver) {
        for (const QByteArray& unit : clip_->accessUnits)
            push(decoder, unit, 1, from);
    }

    test::TempDir dir_;
    std::optional<test::H264Clip> clip_;
    std::shared_ptr<SessionLog> log_ = std::make_shared<SessionLog>();
};

}  // namespace

// The first five pictures after a configuration are dropped; every decoded picture is ffmpeg's,
// and every shown one is ffmpeg's in BGRA too.
TEST_F(H264DecoderTest, PicturesFromTheSixthAfterAConfigurationAsFfmpegDecodesThem) {
    H264Decoder decoder(recordingSessions(log_));
    PictureDelegate delegate;
    decoder.setDelegate(&delegate);

    // Before any configuration the stream's own parameter sets make a session, but nothing is
    // dropped; these pictures are the clip as it stands.
    pushClip(decoder);
    const int frames = static_cast<int>(clip_->accessUnits.size());
    ASSERT_TRUE(test::waitUntil([&] { return int(delegate.pictures.size()) == frames; }));
    EXPECT_EQ(log_->decoded, clip_->frameMd5);

    delegate.pictures.clear();
    push(decoder, clip_->configuration(), 0, kReceiver);
    EXPECT_FALSE(decoder.isSessionReady()) << "a configuration retires the running session";
    pushClip(decoder);
    ASSERT_TRUE(test::waitUntil([&] { return int(delegate.pictures.size()) == frames - 5; }));

    const QStringList bgra = test::ffmpegFrameMd5(dir_.path() + "/clip.h264",
                                                  {"-pix_fmt", "bgra", "-sws_flags", "bilinear"});
    ASSERT_EQ(bgra.size(), frames);
    for (int i = 0; i < frames - 5; ++i) {
        SCOPED_TRACE(i);
        const QImage& picture = delegate.pictures[size_t(i)];
        EXPECT_EQ(picture.width(), 160);
        EXPECT_EQ(picture.height(), 120);
        EXPECT_EQ(md5(QByteArray(reinterpret_cast<const char*>(picture.constBits()),
                                 picture.sizeInBytes())),
                  bgra[i + 5]);
    }

    // A second configuration with the same parameter sets: a new session, five more dropped.
    const int sessions = log_->made;
    delegate.pictures.clear();
    push(decoder, clip_->configuration(), 0, kReceiver);
    pushClip(decoder);
    ASSERT_TRUE(test::waitUntil([&] { return int(delegate.pictures.size()) == frames - 5; }));
    EXPECT_GT(log_->made, sessions);
    test::spin(50);
    EXPECT_EQ(int(delegate.pictures.size()), frames - 5);
}

TEST_F(H264DecoderTest, BuffersOfAnotherSenderChangeNothing) {
    Timings::current().previewFirstFrameCheck = 40;
    H264Decoder decoder(recordingSessions(log_));
    PictureDelegate delegate;
    decoder.setDelegate(&delegate);
    decoder.startDetectFirstFrame();
    delegate.clock.start();
    for (const char* other : {"127.0.0.6", "", "127.0.0.55"}) {
        push(decoder, clip_->configuration(), 0, other);
        pushClip(decoder, other);
    }
    ASSERT_TRUE(test::waitUntil([&] { return !delegate.results.empty(); }));
    EXPECT_EQ(delegate.results[0].first, 1) << "their configuration is no first frame";
    EXPECT_EQ(log_->made, 0);
    EXPECT_TRUE(delegate.pictures.empty());

    KavoraGlobal::setChoseDevice(nullptr);  // no receiver chosen: nobody's buffers count
    pushClip(decoder, kReceiver);
    EXPECT_EQ(log_->made, 0);
    decoder.stopDetectFirstFrame();
}

struct WatchdogCase {
    const char* what;
    bool safeMode;
    bool configurationAfterStart;
    std::vector<std::int64_t> results;
};

const WatchdogCase kWatchdogCases[] = {
    {"no configuration: 1, 2, then -1 and the timer is gone", false, false, {1, 2, -1}},
    {"the same in safe mode, at its own interval", true, false, {1, 2, -1}},
    {"a configuration after the start: 0 at the next tick", false, true, {0}},
};

TEST_F(H264DecoderTest, FirstFrameWatchdogTicks) {
    Timings::current().previewFirstFrameCheck = 60;
    Timings::current().previewFirstFrameCheckSafeMode = 150;
    for (const WatchdogCase& c : kWatchdogCases) {
        SCOPED_TRACE(c.what);
        KavoraGlobal::setIsSafeMode(c.safeMode);
        const qint64 interval = c.safeMode ? 150 : 60;
        H264Decoder decoder(recordingSessions(log_));
        PictureDelegate delegate;
        decoder.setDelegate(&delegate);
        // A configuration before the start does not count: the start clears the mark.
        push(decoder, clip_->configuration(), 0, kReceiver);
        decoder.startDetectFirstFrame();
        delegate.clock.start();
        if (c.configurationAfterStart) push(decoder, clip_->configuration(), 0, kReceiver);
        ASSERT_TRUE(test::waitUntil([&] { return delegate.results.size() == c.results.size(); }));
        test::spin(int(2 * interval));  // and nothing after the last
        ASSERT_EQ(delegate.results.size(), c.results.size());
        for (size_t i = 0; i < c.results.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(delegate.results[i].first, c.results[i]);
            EXPECT_GE(delegate.results[i].second, qint64(i + 1) * interval - 5);
            EXPECT_LT(delegate.results[i].second, qint64(i + 1) * interval + 2000);
        }
        EXPECT_FALSE(decoder.isDetectingFirstFrame());
    }
}

TEST_F(H264DecoderTest, StoppedWatchdogReportsNothing) {
    Timings::current().previewFirstFrameCheck = 40;
    H264Decoder decoder;
    PictureDelegate delegate;
    decoder.setDelegate(&delegate);
    decoder.startDetectFirstFrame();
    decoder.stopDetectFirstFrame();
    decoder.stopDetectFirstFrame();  // harmless
    test::spin(120);
    EXPECT_TRUE(delegate.results.empty());
}

TEST_F(H264DecoderTest, DestroyEndsTheSessionOnce) {
    H264Decoder decoder(recordingSessions(log_));
    decoder.destroy();  // no session: nothing
    push(decoder, clip_->configuration(), 0, kReceiver);
    push(decoder, clip_->accessUnits[0], 1, kReceiver);
    ASSERT_TRUE(decoder.isSessionReady());
    EXPECT_EQ(log_->made, 1);
    decoder.destroy();
    decoder.destroy();
    EXPECT_EQ(log_->ended, 1);
    EXPECT_FALSE(decoder.isSessionReady());
    // The parameter sets were used up by that session: frames alone make none.
    push(decoder, clip_->accessUnits[1], 1, kReceiver);
    EXPECT_FALSE(decoder.isSessionReady());
    // The next key frame brings its own.
    push(decoder, clip_->accessUnits[5], 1, kReceiver);
    EXPECT_TRUE(decoder.isSessionReady());
}

TEST_F(H264DecoderTest, ParameterSetsThatMakeNoSessionCostOnlyTheirPackets) {
    H264Decoder decoder(recordingSessions(log_));
    // An SPS too short for a decoder: logged, no session, the next good pair works.
    push(decoder, QByteArray("\x00\x00\x00\x01\x67\x42\x00\x00\x00\x01\x68\xCE", 12), 0, kReceiver);
    push(decoder, clip_->accessUnits[1], 1, kReceiver);
    EXPECT_FALSE(decoder.isSessionReady());
    push(decoder, clip_->accessUnits[0], 1, kReceiver);
    EXPECT_TRUE(decoder.isSessionReady());
}

TEST_F(H264DecoderTest, TheAbnormalEndReachesTheDelegateOnly) {
    struct Delegate : H264DecoderDelegate {
        int exits = 0;
        void exitPreview() override { ++exits; }
    } delegate;
    H264Decoder decoder;
    decoder.exitPreviewForAbnormalBySelf();  // no delegate: nothing
    decoder.setDelegate(&delegate);
    decoder.exitPreviewForAbnormalBySelf();
    EXPECT_EQ(delegate.exits, 1);
    decoder.setDelegate(nullptr);
    decoder.exitPreviewForAbnormalBySelf();
    EXPECT_EQ(delegate.exits, 1);
}

// The stream thread decodes while the main thread destroys the session again and again.
class H264DecoderThreads : public H264DecoderTest {};
TEST_F(H264DecoderThreads, DestroyWhileDecoding) {
    H264Decoder decoder(recordingSessions(log_));
    PictureDelegate delegate;
    decoder.setDelegate(&delegate);
    std::atomic<bool> done{false};
    std::thread stream([&] {
        for (int round = 0; round < 4; ++round) {
            push(decoder, clip_->configuration(), 0, kReceiver);
            pushClip(decoder);
        }
        done = true;
    });
    while (!done) {
        decoder.destroy();
        test::spin(2);
    }
    stream.join();
    test::spin(50);
    decoder.destroy();
    EXPECT_EQ(log_->made, log_->ended);
}
