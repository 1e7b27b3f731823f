// The receiver's screen end to end: the fake receiver pushes an ffmpeg-made clip through the
// inbound stream server to the application's record, whose preview decoder decodes it; every
// decoded picture is ffmpeg's own decode of the clip, and every shown one is too, in BGRA.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QImage>
#include <mutex>

#include "app/ReceiverService.h"
#include "core/Device.h"
#include "core/KavoraGlobal.h"
#include "core/NetworkPorts.h"
#include "core/Timings.h"
#include "fakereceiver/FakeStreamPusher.h"
#include "platform/linux/LinuxPlatform.h"
#include "preview/H264Decoder.h"
#include "streamserver/mirror_packet_header.h"
#include "support/H264Clip.h"
#include "support/TestUtil.h"

namespace kavora {
namespace {

// The digest comes back as lower-case hex text, because it is compared directly with the
// per-picture MD5 strings that ffmpeg yields for the same clip.
QString md5(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// libavcodec's sessions, with the MD5 of every picture they decode.
struct DecodedLog {
    // Guards yuv: the session appends to it while decoding, and the test body takes the same lock
    // before comparing the list.
    std::mutex lock;
    QStringList yuv;
};

// Wraps a real decoding session and passes both calls straight through, so the decoder under test
// behaves as it would without the log. The log is shared because the session belongs to the
// decoder while the test reads the digests after the service is gone.
class LoggingSession final : public VideoDecoder {
public:
    LoggingSession(std::unique_ptr<VideoDecoder> real, std::shared_ptr<DecodedLog> log)
        : real_(std::move(real)), log_(std::move(log)) {}
    std::shared_ptr<const DecodedPicture> decode(const std::uint8_t* data, std::size_t length,
                                                 QString* error) override {
        auto picture = real_->decode(data, length, error);
        // A null picture adds nothing, so a failed decode shows up later as a list shorter than
        // the clip's.
        if (picture) {
            std::lock_guard guard(log_->lock);
            // The planes are hashed in packed form, without row padding, so the digest depends on
            // the picture alone and not on the stride the decoder chose.
            log_->yuv << md5(picture->packedPlanes());
        }
        return picture;
    }
    bool convertToBgra(const DecodedPicture& picture, std::uint8_t* dst, int stride,
                       QString* error) override {
        return real_->convertToBgra(picture, dst, stride, error);
    }

private:
    std::unique_ptr<VideoDecoder> real_;
    std::shared_ptr<DecodedLog> log_;
};

// The receiver service's view of the decoder, as the application makes it.
class DecoderPart final : public PreviewDecoder {
public:
    explicit DecoderPart(std::shared_ptr<H264Decoder> decoder) : decoder_(std::move(decoder)) {}
    void decodeFrameData(const std::uint8_t* data, std::uint32_t length, int flag,
                         const QString& ip) override {
        // The callback's length is unsigned while the decoder takes a signed one, hence the
        // explicit cast.
        decoder_->decodeFrameData(data, static_cast<std::int32_t>(length), flag, ip);
    }
    void exitPreviewForAbnormalBySelf() override { decoder_->exitPreviewForAbnormalBySelf(); }
    // Hands out the same shared decoder that the test created, which is why the test can compare
    // the global pointer with its own.
    void publish() override { KavoraGlobal::setH264Decoder(decoder_); }

private:
    std::shared_ptr<H264Decoder> decoder_;
};

// Keeps every picture the decoder shows, in order of arrival. A picture's position here is
// therefore its clip index less the number of pictures discarded at the start.
struct Window : H264DecoderDelegate {
    std::vector<QImage> pictures;
    int exits = 0;
    void h264Decoder(H264Decoder*, const QImage& picture) override { pictures.push_back(picture); }
    void exitPreview() override { ++exits; }  // on the server's thread; read after it ends
};

std::string bytesOf(const QByteArray& bytes) {
    return std::string(bytes.constData(), size_t(bytes.size()));
}

}  // namespace

TEST(HostPreviewEndToEnd, TheReceiversScreenDecodesAsFfmpegDecodesIt) {
    KavoraGlobal::resetForTesting();
    // Puts the port check far beyond the end of the test, so that no restart can interrupt the
    // stream.
    Timings::current().portCheckDelay = 600000;
    // Port 0 lets the system choose a free one. The numbers in use are read back below, the RTSP
    // port from the service and the mirror port from the answer to the screen setup.
    NetworkPorts::current().inboundRtsp = 0;
    NetworkPorts::current().inboundMirror = 0;
    auto receiverDevice = std::make_shared<Device>();
    // This is the same address the fake receiver uses below, so the chosen device and the sender
    // of the pictures match.
    receiverDevice->setMHostIp("127.0.0.1");
    KavoraGlobal::setChoseDevice(receiverDevice);

    test::TempDir dir;
    test::H264ClipOptions options;
    options.width = 320;
    options.height = 240;
    options.frames = 15;
    const std::optional<test::H264Clip> clip = test::H264Clip::make(dir.path(), options);
    ASSERT_TRUE(clip);
    // The expected result for shown pictures: ffmpeg converts each frame to BGRA with bilinear
    // scaling flags and hashes it. One digest per frame is needed, since they are looked up by
    // clip index at the end.
    const QStringList bgra =
        test::ffmpegFrameMd5(dir.file("clip.h264"), {"-pix_fmt", "bgra", "-sws_flags", "bilinear"});
    ASSERT_EQ(bgra.size(), options.frames);

    auto log = std::make_shared<DecodedLog>();
    auto decoder = std::make_shared<H264Decoder>(
        [log](const QByteArray& sps, const QByteArray& pps, QString* error) {
            std::unique_ptr<VideoDecoder> real = makeH264VideoDecoder(sps, pps, error);
            // A null session is passed on as null rather than wrapped, so the decoder sees the
            // failure together with the error text that the real factory set.
            return real ? std::make_unique<LoggingSession>(std::move(real), log) : nullptr;
        });
    Window window;
    decoder->setDelegate(&window);

    ReceiverServiceSeams seams;
    seams.makeDecoder = [decoder] { return std::make_shared<DecoderPart>(decoder); };
    {
        // The service lives only in this block. Its destruction at the closing brace comes before
        // the digests and pictures are compared.
        ReceiverService service(seams);
        service.startAirPlayRaopServicePack();
        EXPECT_EQ(KavoraGlobal::getH264Decoder(), decoder) << "the windows find it there";
        const std::uint16_t rtspPort = airplay_raopservice_rtsp_port(service.mServer());
        ASSERT_NE(rtspPort, 0);

        fake::FakeStreamPusher receiver("127.0.0.1");
        ASSERT_TRUE(receiver.connect("127.0.0.1", rtspPort));
        ASSERT_TRUE(receiver.options()) << receiver.lastAnswer();
        const std::optional<std::uint16_t> mirrorPort = receiver.setupScreen();
        ASSERT_TRUE(mirrorPort) << receiver.lastAnswer();
        ASSERT_TRUE(receiver.openMirror(*mirrorPort));
        // The configuration goes first because the decoder builds its session from the parameter
        // sets it carries; the frames cannot be decoded without them.
        ASSERT_TRUE(
            receiver.pushPacket(MIRROR_PACKET_SCREEN_CONFIG, bytesOf(clip->configuration())));
        for (const QByteArray& frame : clip->accessUnits)
            ASSERT_TRUE(receiver.pushPacket(MIRROR_PACKET_SCREEN_FRAME, bytesOf(frame)));

        // The first pictures after a configuration are decoded but not shown, so fewer reach the
        // window than the 15 that were pushed.
        const int shown = options.frames - int(H264Decoder::kDiscardAfterConfiguration);
        ASSERT_TRUE(test::waitUntil([&] { return int(window.pictures.size()) == shown; }, 20000));
        ASSERT_TRUE(receiver.teardown(119));
        ASSERT_TRUE(test::waitUntil([&] { return window.exits == 1; }));
        // The window is declared after the decoder and so is destroyed before it. Clearing the
        // delegate keeps the decoder from holding a pointer to a dead window.
        decoder->setDelegate(nullptr);
    }

    {
        std::lock_guard guard(log->lock);
        // Covers all 15 pictures, including those that are decoded but never shown.
        EXPECT_EQ(log->yuv, clip->frameMd5) << "every picture as ffmpeg decodes the clip";
    }
    for (size_t i = 0; i < window.pictures.size(); ++i) {
        SCOPED_TRACE(i);
        const QImage& picture = window.pictures[i];
        EXPECT_EQ(picture.size(), QSize(320, 240));
        // At 320 pixels of 4 bytes a row takes 1280 bytes with no padding, so the whole buffer of
        // 1280 * 240 = 307200 bytes can be hashed in one go and compared with ffmpeg's packed
        // frame.
        EXPECT_EQ(md5(QByteArray(reinterpret_cast<const char*>(picture.constBits()),
                                 picture.sizeInBytes())),
                  bgra[int(i) + int(H264Decoder::kDiscardAfterConfiguration)]);
    }
    // The decoder, the chosen device, the ports and the timings are process-wide, so they are put
    // back for whichever test runs next.
    KavoraGlobal::resetForTesting();
    NetworkPorts::reset();
    Timings::reset();
}

}  // namespace kavora
