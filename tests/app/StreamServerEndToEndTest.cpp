// The inbound stream server end to end with the application's own callback record: the fake
// receiver sets up its screen and audio over RTSP, pushes an ffmpeg-made H.264 clip as screen and
// camera packets and sends AAC-ELD and raw PCM audio; the preview decoder, the camera bridge and
// the audio callbacks get every picture byte-exact and PCM that carries the tones sent.
#include <gtest/gtest.h>

#include <QByteArray>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "app/ReceiverService.h"
#include "core/NetworkPorts.h"
#include "core/Timings.h"
#include "core/UserDefaultsKeys.h"
#include "fakereceiver/FakeAudioStream.h"
#include "fakereceiver/FakeStreamPusher.h"
#include "platform/UserDefaults.h"
#include "streamserver/mirror_packet_header.h"
#include "support/NullBYOMManager.h"
#include "support/TestUtil.h"

namespace kavora {
namespace {

// One call to a decoder with its bytes copied, so that it can be compared long after the
// callback's buffer is gone.
struct Picture {
    int flag;
    std::string bytes;
    QString sender;
};

// Stores what arrives instead of decoding it, which allows a byte-for-byte comparison with the
// clip. Each recording method takes the mutex because the callbacks come from the server's threads
// while the test polls the same fields.
class RecordingDecoder final : public PreviewDecoder {
public:
    void decodeFrameData(const std::uint8_t* data, std::uint32_t length, int flag,
                         const QString& ip) override {
        std::lock_guard guard(mutex);
        pictures.push_back({flag, std::string(reinterpret_cast<const char*>(data), length), ip});
    }
    void exitPreviewForAbnormalBySelf() override {
        std::lock_guard guard(mutex);
        ++exits;
    }
    // Nothing in this test looks the decoder up globally, so there is nothing to publish.
    void publish() override {}
    std::mutex mutex;
    std::vector<Picture> pictures;
    int exits = 0;
};

class RecordingBridge final : public NullBYOMManager {
public:
    void decodeCameraFrame(const std::uint8_t* data, std::uint32_t length, std::int8_t flag,
                           const QString& ip) override {
        std::lock_guard guard(mutex);
        pictures.push_back({flag, std::string(reinterpret_cast<const char*>(data), length), ip});
    }
    void resetResampleValue() override {
        std::lock_guard guard(mutex);
        ++resets;
    }
    void sendAudioData(const QByteArray& pcm) override {
        std::lock_guard guard(mutex);
        // The sound arrives in pieces; joining them in order gives one signal whose tone can be
        // measured.
        microphone.append(pcm);
    }
    std::mutex mutex;
    std::vector<Picture> pictures;
    int resets = 0;
    QByteArray microphone;
};

// The service made around the application's record, with a tap in front of its audio data
// (the application plays no receiver sound, so the decoded PCM is seen here).
struct AudioTap {
    // The callback is a plain function and its user pointer belongs to the application's record,
    // so the tap has to be found through this static pointer. It must be set before the service
    // starts.
    static AudioTap* current;
    // A copy of the application's record with one callback replaced. The server is given its
    // address, so it has to live as long as the service does.
    _tag_IFPCallBack record{};
    _tag_IFPCallBack* application = nullptr;
    std::mutex mutex;
    std::vector<std::int16_t> receiverPcm;

    static void onData(void* user, void* reserved, void* handle, const char* ip,
                       const unsigned char* data, int length, int codec) {
        // Only data marked with codec 2 is kept for the tone check. The other data just passes
        // through.
        if (codec == 2) {
            std::lock_guard guard(current->mutex);
            const size_t at = current->receiverPcm.size();
            // The length is in bytes and a sample takes two, so 1920 bytes add 960 samples. The
            // division also drops an odd last byte: 1921 bytes still copy only 1920.
            current->receiverPcm.resize(at + size_t(length) / 2);
            std::memcpy(current->receiverPcm.data() + at, data, size_t(length) / 2 * 2);
        }
        // Everything is passed on unchanged and after the tap's lock is released, so the
        // application gets the same calls as without the tap.
        current->application->on_audio_data(user, reserved, handle, ip, data, length, codec);
    }
};
AudioTap* AudioTap::current = nullptr;

// Copies the bytes instead of casting the pointer, which avoids any question of alignment. An odd
// last byte is left out.
std::vector<std::int16_t> samplesOf(const QByteArray& pcm) {
    std::vector<std::int16_t> samples(size_t(pcm.size()) / 2);
    std::memcpy(samples.data(), pcm.constData(), samples.size() * 2);
    return samples;
}

class StreamServerEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        // This is a stored setting and not a variable of the test, so TearDown has to remove it
        // again.
        UserDefaults::standard().setBool(kAcceptAnyMediaSender, true);
        Timings::current().portCheckDelay = 600000;
        // The system picks free ports, so the test cannot collide with a server already running on
        // the machine.
        NetworkPorts::current().inboundRtsp = 0;
        NetworkPorts::current().inboundMirror = 0;
        AudioTap::current = &tap_;
    }
    void TearDown() override {
        UserDefaults::standard().removeObjectForKey(kAcceptAnyMediaSender);
        NetworkPorts::reset();
        Timings::reset();
        // The service is a local of the test body and so is already destroyed when the pointer is
        // cleared.
        AudioTap::current = nullptr;
    }

    ReceiverServiceSeams seams() {
        ReceiverServiceSeams s;
        s.makeDecoder = [this] { return decoder_; };
        const RaopServiceApi real = RaopServiceApi::real();
        // Starts from the real functions and replaces only init, so starting, stopping and
        // destroying go to the real server.
        s.service = real;
        s.service.init = [real, this](_tag_IFPCallBack* application) {
            tap_.application = application;
            // The whole record is copied first and one entry is swapped afterwards, so the
            // remaining callbacks still lead straight to the application.
            tap_.record = *application;
            tap_.record.on_audio_data = AudioTap::onData;
            return real.init(&tap_.record);
        };
        return s;
    }

    std::shared_ptr<RecordingDecoder> decoder_ = std::make_shared<RecordingDecoder>();
    RecordingBridge bridge_;
    AudioTap tap_;
};

TEST_F(StreamServerEndToEnd, ScreenCameraAndAudioOfTheFakeReceiverReachTheApplication) {
    // Asks for a clip of 30 frames; the counts checked further down all rest on that number.
    const std::optional<std::string> stream = fake::encodeTestClip(30);
    ASSERT_TRUE(stream) << "ffmpeg could not make the clip";
    const fake::H264Clip clip = fake::splitAnnexB(*stream);
    ASSERT_FALSE(clip.config.empty());
    ASSERT_EQ(clip.frames.size(), 30u);

    ReceiverService service(seams());
    // The bridge is set before the start, so it is in place before the first callback can arrive.
    service.setByomManager(&bridge_);
    service.startAirPlayRaopServicePack();
    const std::uint16_t rtspPort = airplay_raopservice_rtsp_port(service.mServer());
    ASSERT_NE(rtspPort, 0);

    fake::FakeStreamPusher receiver("127.0.0.1");
    ASSERT_TRUE(receiver.connect("127.0.0.1", rtspPort));
    ASSERT_TRUE(receiver.options()) << receiver.lastAnswer();
    const std::optional<std::uint16_t> mirrorPort = receiver.setupScreen();
    ASSERT_TRUE(mirrorPort) << receiver.lastAnswer();
    EXPECT_EQ(*mirrorPort, airplay_raopservice_mirror_port(service.mServer()));
    ASSERT_TRUE(receiver.openMirror(*mirrorPort));
    // Screen and camera each get the configuration before their first frame. It is the same clip
    // on both paths, so both recordings can be checked against one source.
    ASSERT_TRUE(receiver.pushPacket(MIRROR_PACKET_SCREEN_CONFIG, clip.config));
    ASSERT_TRUE(receiver.pushPacket(MIRROR_PACKET_CAMERA_CONFIG, clip.config));
    for (const std::string& frame : clip.frames) {
        ASSERT_TRUE(receiver.pushPacket(MIRROR_PACKET_SCREEN_FRAME, frame));
        // A packet of this type between the good ones must be dropped. If it got through, the
        // decoder would see more than 31 pictures and bytes that are not in the clip.
        ASSERT_TRUE(receiver.pushPacket(MIRROR_PACKET_SCREEN_FRAME_SCRAMBLED, "not for us"));
        ASSERT_TRUE(receiver.pushPacket(MIRROR_PACKET_CAMERA_FRAME, frame));
    }

    // The receiver's sound, AAC-ELD encoded by fdk-aac.
    const std::optional<fake::AudioPorts> audio = receiver.setupAudio(std::nullopt);
    ASSERT_TRUE(audio) << receiver.lastAnswer();
    // The tone has 480 * 80 = 38400 frames, which is about 80 units of 480 frames. The check for
    // more than 60 leaves room for what the encoder holds back.
    const auto units = fake::encodeAacEld(fake::stereoTone(1000.0, 480 * 80));
    ASSERT_GT(units.size(), 60u);
    for (size_t i = 0; i < units.size(); ++i) {
        ASSERT_TRUE(receiver.sendAudio(audio->data, units[i]));
        // A short pause after every eighth unit spreads the sending out instead of making it one
        // burst.
        if (i % 8 == 7) test::spin(2);
    }
    ASSERT_TRUE(test::waitUntil([&] {
        std::lock_guard guard(tap_.mutex);
        // Each unit decodes to 480 frames of two channels, which is 960 samples, so 80 units would
        // give 76800.
        return tap_.receiverPcm.size() >= units.size() * 960;
    }));

    // The camera bridge's microphone on a connection of its own: raw PCM.
    fake::FakeStreamPusher microphone("127.0.0.1");
    ASSERT_TRUE(microphone.connect("127.0.0.1", rtspPort));
    const std::optional<fake::AudioPorts> mic = microphone.setupAudio(0x1000);
    ASSERT_TRUE(mic) << microphone.lastAnswer();
    // A different pitch from the receiver's 1000 Hz, so that sound arriving on the wrong path can
    // be recognised.
    const std::vector<std::int16_t> voice = fake::stereoTone(440.0, 480 * 40);
    const std::string voiceBytes(reinterpret_cast<const char*>(voice.data()), voice.size() * 2);
    // 1920 bytes are 960 samples, or 480 stereo frames. substr shortens the last piece by itself
    // if fewer bytes are left.
    for (size_t at = 0; at < voiceBytes.size(); at += 1920) {
        ASSERT_TRUE(microphone.sendAudio(mic->data, voiceBytes.substr(at, 1920)));
        if (at % (1920 * 8) == 0) test::spin(2);
    }
    ASSERT_TRUE(test::waitUntil([&] {
        std::lock_guard guard(bridge_.mutex);
        return bridge_.microphone.size() >= qsizetype(voiceBytes.size());
    }));
    EXPECT_TRUE(microphone.teardown(96));

    // One configuration and 30 frames make 31 calls. The teardown waits for them, so ending the
    // stream cannot cut off pictures still on their way.
    ASSERT_TRUE(test::waitUntil([&] {
        std::lock_guard guard(decoder_->mutex);
        return decoder_->pictures.size() == clip.frames.size() + 1;
    }));
    ASSERT_TRUE(receiver.teardown(119));
    ASSERT_TRUE(test::waitUntil([&] {
        std::lock_guard guard(decoder_->mutex);
        return decoder_->exits == 1;
    }));

    {
        std::lock_guard guard(decoder_->mutex);
        const auto& pictures = decoder_->pictures;
        ASSERT_EQ(pictures.size(), clip.frames.size() + 1);
        // The configuration arrives as a call of its own with flag 0, and each frame after it with
        // flag 1. That is why frame i is found at index i + 1.
        EXPECT_EQ(pictures[0].flag, 0);
        EXPECT_TRUE(pictures[0].bytes == clip.config);
        for (size_t i = 0; i < clip.frames.size(); ++i) {
            EXPECT_EQ(pictures[i + 1].flag, 1);
            EXPECT_TRUE(pictures[i + 1].bytes == clip.frames[i]) << "picture " << i;
            EXPECT_EQ(pictures[i + 1].sender, "127.0.0.1");
        }
    }
    {
        std::lock_guard guard(bridge_.mutex);
        ASSERT_EQ(bridge_.pictures.size(), clip.frames.size() + 1);
        EXPECT_TRUE(bridge_.pictures[0].bytes == clip.config);
        for (size_t i = 0; i < clip.frames.size(); ++i)
            EXPECT_TRUE(bridge_.pictures[i + 1].bytes == clip.frames[i]) << "camera " << i;
        // Exactly one reset over the whole run, although two connections set up audio.
        EXPECT_EQ(bridge_.resets, 1);
        const auto samples = samplesOf(bridge_.microphone);
        EXPECT_GT(fake::toneLevel(samples, 440.0), 0.4);
        // The missing 1000 Hz tone shows that the receiver's sound did not leak into the
        // microphone; the 440 Hz check on the tap below proves the opposite direction.
        EXPECT_LT(fake::toneLevel(samples, 1000.0), 0.01);
    }
    {
        std::lock_guard guard(tap_.mutex);
        std::vector<std::int16_t> pcm = tap_.receiverPcm;
        // Cuts 480 * 2 * 4 = 3840 samples, the first four units, so that they do not lower the
        // measured tone.
        pcm.erase(pcm.begin(), pcm.begin() + 480 * 2 * 4);  // the decoder's start-up
        EXPECT_GT(fake::toneLevel(pcm, 1000.0), 0.25);
        EXPECT_LT(fake::toneLevel(pcm, 440.0), 0.01);
    }
}

}  // namespace
}  // namespace kavora
