// A tone from the (stand-in) virtual device goes through the sender to the fake receiver; the
// access units it recorded are put into a Matroska file with the stream's AudioSpecificConfig
// and decoded by ffmpeg, which knows nothing of our code.
#include <gtest/gtest.h>

#include <QProcess>
#include <cstring>

#include "core/NetworkPorts.h"
#include "fakereceiver/FakeRtpRecorder.h"
#include "mirroring/AacMatroska.h"
#include "mirroring/AudioTestUtil.h"
#include "mirroring/KVAudioSession.h"
#include "support/TestUtil.h"

using namespace kavora;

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
    const QByteArray pcm = test::decodeAccessUnits(units, dir, &error);
    ASSERT_FALSE(pcm.isEmpty()) << error.toStdString();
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
