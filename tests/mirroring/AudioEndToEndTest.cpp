// A tone from the (stand-in) virtual device goes through the sender to the fake receiver; the
// access units it recorded are put into a Matroska file with the stream's AudioSpecificConfig
// and decoded by ffmpeg, which knows nothing of our code.
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <QFile>
#include <QProcess>
#include <cstring>

#include "core/NetworkPorts.h"
#include "fakereceiver/FakeRtpRecorder.h"
#include "mirroring/AudioTestUtil.h"
#include "mirroring/KVAudioSession.h"
#include "support/TestUtil.h"

using namespace kavora;

namespace {

// AAC-ELD, 44100 Hz, stereo, 480-sample frames: what the receiver is told to expect.
const QByteArray kAudioSpecificConfig = QByteArray::fromHex("f8e85000");

bool writeMatroska(const QString& path, const std::vector<QByteArray>& units, QString* error) {
    const QByteArray file = path.toUtf8();
    AVFormatContext* out = nullptr;
    if (avformat_alloc_output_context2(&out, nullptr, "matroska", file.constData()) < 0) {
        *error = "no Matroska muxer";
        return false;
    }
    AVStream* stream = avformat_new_stream(out, nullptr);
    stream->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
    stream->codecpar->codec_id = AV_CODEC_ID_AAC;
    stream->codecpar->sample_rate = 44100;
    stream->codecpar->frame_size = 480;
    av_channel_layout_default(&stream->codecpar->ch_layout, 2);
    stream->codecpar->extradata = static_cast<uint8_t*>(
        av_mallocz(std::size_t(kAudioSpecificConfig.size()) + AV_INPUT_BUFFER_PADDING_SIZE));
    std::memcpy(stream->codecpar->extradata, kAudioSpecificConfig.constData(),
                std::size_t(kAudioSpecificConfig.size()));
    stream->codecpar->extradata_size = int(kAudioSpecificConfig.size());
    stream->time_base = {1, 44100};

    bool ok = avio_open(&out->pb, file.constData(), AVIO_FLAG_WRITE) >= 0 &&
              avformat_write_header(out, nullptr) >= 0;
    AVPacket* packet = av_packet_alloc();
    for (std::size_t i = 0; ok && i < units.size(); ++i) {
        ok = av_new_packet(packet, int(units[i].size())) >= 0;
        if (!ok) break;
        std::memcpy(packet->data, units[i].constData(), std::size_t(units[i].size()));
        packet->pts = packet->dts = std::int64_t(i) * 480;
        packet->duration = 480;
        packet->stream_index = stream->index;
        av_packet_rescale_ts(packet, {1, 44100}, stream->time_base);
        ok = av_interleaved_write_frame(out, packet) >= 0;
    }
    av_packet_free(&packet);
    if (ok) ok = av_write_trailer(out) >= 0;
    avio_closep(&out->pb);
    avformat_free_context(out);
    if (!ok) *error = "muxing failed";
    return ok;
}

}  // namespace

TEST(AudioEndToEnd, AToneFromTheDeviceDecodesAtTheReceiver) {
    NetworkPorts::current().localAudio = 0;
    fake::FakeRtpRecorder receiver;
    QString error;
    ASSERT_TRUE(receiver.listen("127.0.0.1", 0, &error)) << error.toStdString();
    auto device = std::make_shared<Device>();
    device->setMHostIp("127.0.0.1");
    KVAudioSession session(device, receiver.port());
    session.start();
    ASSERT_NE(session.localAudioPort(), 0);

    QProcess sender;
    sender.setProcessChannelMode(QProcess::ForwardedChannels);
    sender.start("python3", {test::testsSourceDir() + "/mirroring/sine_sender.py", "127.0.0.1",
                             QString::number(session.localAudioPort()), "750", "1500", "1.0"});
    ASSERT_TRUE(sender.waitForStarted(10000));
    ASSERT_TRUE(test::waitUntil([&] { return sender.state() == QProcess::NotRunning; }, 60000));
    ASSERT_EQ(sender.exitCode(), 0);
    // One second is 91 granules; the last datagrams may still be on their way.
    ASSERT_TRUE(test::waitUntil([&] { return receiver.count() >= 91; }, 20000))
        << receiver.count() << " packets";
    NetworkPorts::reset();

    const auto packets = receiver.packets();
    std::vector<QByteArray> units;
    for (std::size_t i = 0; i < packets.size(); ++i) {
        EXPECT_EQ(packets[i].sequence, i);
        units.push_back(packets[i].payload);
    }

    test::TempDir dir;
    ASSERT_TRUE(writeMatroska(dir.file("cast.mkv"), units, &error)) << error.toStdString();
    QString output;
    ASSERT_EQ(test::runProgram("ffmpeg",
                               {"-v", "error", "-nostdin", "-y", "-i", dir.file("cast.mkv"), "-f",
                                "f32le", "-c:a", "pcm_f32le", dir.file("decoded.raw")},
                               &output),
              0)
        << output.toStdString();
    QFile decoded(dir.file("decoded.raw"));
    ASSERT_TRUE(decoded.open(QIODevice::ReadOnly));
    const QByteArray pcm = decoded.readAll();
    ASSERT_GE(pcm.size() / 8, 80 * 480);

    const auto settle = [](std::vector<double> x) {  // past the codec's start-up
        x.erase(x.begin(), x.begin() + 2048);
        return x;
    };
    const auto left = settle(test::floatChannel(pcm, 2, 0));
    const auto right = settle(test::floatChannel(pcm, 2, 1));
    EXPECT_NEAR(test::dominantFrequency(left, 44100), 750, 3);
    EXPECT_NEAR(test::dominantFrequency(right, 44100), 1500, 3);
    EXPECT_NEAR(test::rms(left), 0.5 / std::sqrt(2.0), 0.05);
}
