// The capturing sound sender against the private sound server: a tone played to a null sink is
// recorded from its monitor, and ffmpeg decodes what reached the fake receiver's data port.
#include <unistd.h>

#include <QDeadlineTimer>
#include <QFile>
#include <algorithm>
#include <cmath>

#include "core/Device.h"
#include "fakereceiver/FakeRtpRecorder.h"
#include "mirroring/AacMatroska.h"
#include "mirroring/AudioSession.h"
#include "mirroring/AudioTestUtil.h"
#include "mirroring/pulse/PulseFixture.h"
#include "platform/AudioCapture.h"
#include "platform/linux/LinuxPlatform.h"

using namespace kavora;

namespace {

class CapturingAudio : public test::PulseFixture {
protected:
    void SetUp() override {
        PulseFixture::SetUp();
        if (IsSkipped()) return;
        QString error;
        ASSERT_TRUE(receiver.listen("127.0.0.1", 0, &error)) << error.toStdString();
        device->setMHostIp("127.0.0.1");
        ASSERT_NO_FATAL_FAILURE(addSink(sink));
    }

    std::unique_ptr<AudioSession> makeSession(const QString& source) {
        return std::make_unique<AudioSession>(device, receiver.port(), makePulseAudioCapture(),
                                              source);
    }

    // Ten seconds of 16-bit stereo, 750 Hz on the left and 1500 Hz on the right, played to the
    // sink; returns once the server plays it.
    void playTone() {
        QFile tone(dir.file("tone.raw"));
        ASSERT_TRUE(tone.open(QIODevice::WriteOnly));
        for (int i = 0; i < 10 * 44100; ++i) {
            const qint16 frame[2] = {qint16(16000 * std::sin(2 * M_PI * 750 * i / 44100.0)),
                                     qint16(16000 * std::sin(2 * M_PI * 1500 * i / 44100.0))};
            tone.write(reinterpret_cast<const char*>(frame), sizeof frame);
        }
        tone.close();
        ASSERT_NO_FATAL_FAILURE(
            play({"--device=" + sink, "--format=s16le", "--rate=44100", "--channels=2"},
                 dir.file("tone.raw")));
    }

    const QString sink = QStringLiteral("KavoraCaptureTest%1").arg(::getpid());
    test::TempDir dir;
    DevicePtr device = std::make_shared<Device>();
    fake::FakeRtpRecorder receiver;
};

}  // namespace

TEST_F(CapturingAudio, SendsWhatTheDeviceRecordsAsAacEldInRtp) {
    ASSERT_NO_FATAL_FAILURE(playTone());
    auto session = makeSession(sink + ".monitor");
    session->setClock([] { return std::uint64_t(77); });
    session->start();
    ASSERT_TRUE(session->isCapturing());

    // Until ffmpeg finds a good stretch of the tone in what was sent: from a little after its
    // first sound (past the codec's start-up), 16384 frames.
    QByteArray tone;
    QString error;
    auto toneArrived = [&] {
        std::vector<QByteArray> units;
        for (const auto& p : receiver.packets())
            units.push_back(p.payload);
        if (units.size() < 64) return false;
        const QByteArray pcm = test::decodeAccessUnits(units, dir, &error);
        const auto left = test::floatChannel(pcm, 2, 0);
        const auto onset =
            std::find_if(left.begin(), left.end(), [](double v) { return std::abs(v) > 0.1; }) -
            left.begin();
        if (std::size_t(onset + 2048 + 16384) > left.size()) return false;
        tone = pcm.mid(8 * (onset + 2048), 8 * 16384);
        return true;
    };
    bool arrived = false;
    for (QDeadlineTimer deadline(60000); !arrived && !deadline.hasExpired();) {
        test::spin(250);
        arrived = toneArrived();
    }
    session->stop();
    ASSERT_TRUE(arrived) << error.toStdString();
    EXPECT_NEAR(test::dominantFrequency(test::floatChannel(tone, 2, 0), 44100), 750, 3);
    EXPECT_NEAR(test::dominantFrequency(test::floatChannel(tone, 2, 1), 44100), 1500, 3);
    EXPECT_NEAR(test::rms(test::floatChannel(tone, 2, 0)), 16000.0 / 32768 / std::sqrt(2.0), 0.05);

    const auto packets = receiver.packets();
    for (std::size_t i = 0; i < packets.size(); ++i) {
        const auto& p = packets[i];
        ASSERT_EQ(p.sequence, std::uint16_t(i));
        EXPECT_EQ(p.versionByte, 0x80);
        EXPECT_EQ(p.markerAndType, 0x60);
        EXPECT_EQ(p.timestamp, 77u);
        EXPECT_EQ(p.ssrc, QByteArray::fromHex("01000000"));
    }

    // Stopped, it still sends what it had encoded (the main thread's socket sends while the loop
    // runs), then nothing more: the count comes to rest, where a running capture adds about 14
    // packets in every 150 ms.
    std::size_t sent = 0;
    for (QDeadlineTimer deadline(10000); !deadline.hasExpired();) {
        sent = receiver.count();
        test::spin(150);
        if (receiver.count() == sent) break;
    }
    EXPECT_EQ(receiver.count(), sent);
}

TEST_F(CapturingAudio, PausedItSendsNothingAndWithoutTheDeviceItDoesNotStart) {
    ASSERT_NO_FATAL_FAILURE(playTone());
    auto paused = makeSession(sink + ".monitor");
    paused->setPauseCast(true);
    paused->start();
    ASSERT_TRUE(paused->isCapturing());
    test::spin(300);
    EXPECT_EQ(receiver.count(), 0u);
    paused->setPauseResumeMark(false);
    EXPECT_TRUE(test::waitUntil([&] { return receiver.count() > 0; }, 10000));
    paused->stop();
    EXPECT_FALSE(paused->isCapturing());

    test::CapturedLog log;
    auto missing = makeSession("NoSuchSource.monitor");
    missing->start();
    EXPECT_FALSE(missing->isCapturing());
    EXPECT_EQ(log.count("ERROR:can not find KavoraAdudio device!"), 1);
    missing->stop();  // nothing to stop: still fine
}
