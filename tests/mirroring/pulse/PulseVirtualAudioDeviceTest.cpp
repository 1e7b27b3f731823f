/*
 * Plays a known stereo tone into the virtual sound output and checks that the same sound comes out
 * as datagrams on a local UDP socket. The fixture binds that socket to a free port and records
 * what arrives, and each test passes the port to the device it starts. The recorded datagrams are
 * joined, leading silence is cut, and each channel's strongest frequency is compared with the tone
 * that was played. The other tests cover who owns the output and which names and addresses start()
 * turns down.
 */
#include <QFile>
#include <cmath>

#include "mirroring/AudioTestUtil.h"
#include "mirroring/pulse/PulseFixture.h"
#include "platform/AsyncUdpSocket.h"
#include "platform/SerialQueue.h"
#include "platform/VirtualAudioDevice.h"
#include "platform/linux/LinuxPlatform.h"
#include "support/DatagramRecorder.h"

using namespace kavora;

namespace {

// What the virtual output forwarded so far, as the mirrored-audio server would receive it,
// from the first frame that is not silent.
QByteArray sound(const test::DatagramRecorder& datagrams) {
    QByteArray joined;
    for (const QByteArray& d : datagrams.all())
        joined += d;
    qsizetype first = 0;
    // Eight bytes are one frame, two 4-byte floats. Cutting whole frames keeps the left channel
    // first, and a frame with sound in just one channel stays. All silence gives an empty result.
    while (first + 8 <= joined.size() && joined.mid(first, 8) == QByteArray(8, '\0'))
        first += 8;
    return joined.mid(first);
}

class PulseVirtualDevice : public test::PulseFixture {
protected:
    void SetUp() override {
        PulseFixture::SetUp();
        // A skip in the base SetUp() returns from that function only, so it has to be asked for
        // here.
        if (IsSkipped()) return;
        ASSERT_TRUE(socket.bindToPort(0, {"127.0.0.1", false}));
        socket.beginReceiving();
    }

    test::DatagramRecorder datagrams;
    // Declared after the recorder it points to, so it is destroyed first.
    AsyncUdpSocket socket{&datagrams, std::make_shared<SerialQueue>("virtual-device-test")};
};

}  // namespace

TEST_F(PulseVirtualDevice, CreatesTheOutputForwardsItsSoundAndRemovesItAgain) {
    ASSERT_FALSE(sinkNames().contains("KavoraAudio"));
    auto device = makePulseVirtualAudioDevice();
    ASSERT_TRUE(device->start("KavoraAudio", "127.0.0.1", socket.localPort()));
    EXPECT_TRUE(device->isForwarding());
    EXPECT_TRUE(sinkNames().contains("KavoraAudio"));

    // Half a second of a 660 Hz tone (left) and 990 Hz (right), played to the virtual output.
    test::TempDir dir;
    QFile tone(dir.file("tone.raw"));
    ASSERT_TRUE(tone.open(QIODevice::WriteOnly));
    for (int i = 0; i < 22050; ++i) {
        const float frame[2] = {float(0.4 * std::sin(2 * M_PI * 660 * i / 44100.0)),
                                float(0.4 * std::sin(2 * M_PI * 990 * i / 44100.0))};
        tone.write(reinterpret_cast<const char*>(frame), sizeof frame);
    }
    tone.close();
    ASSERT_NO_FATAL_FAILURE(
        play({"--device=KavoraAudio", "--format=float32le", "--rate=44100", "--channels=2"},
             dir.file("tone.raw")));
    // 16384 frames are 131072 bytes, about 0.37 s of the 0.5 s played, so the tone is long enough
    // to fill them.
    ASSERT_TRUE(test::waitUntil([&] { return sound(datagrams).size() >= 16384 * 8; }, 20000));

    for (const QByteArray& d : datagrams.all()) {
        EXPECT_EQ(d.size() % 8, 0);  // whole frames of float stereo
        EXPECT_LE(d.size(), 480 * 8);
    }
    const QByteArray forwarded = sound(datagrams).left(16384 * 8);
    const auto left = test::floatChannel(forwarded, 2, 0);
    const auto right = test::floatChannel(forwarded, 2, 1);
    EXPECT_NEAR(test::dominantFrequency(left, 44100), 660, 3);
    EXPECT_NEAR(test::dominantFrequency(right, 44100), 990, 3);

    device->stop();
    EXPECT_FALSE(device->isForwarding());
    EXPECT_FALSE(sinkNames().contains("KavoraAudio"));
}

TEST_F(PulseVirtualDevice, AnOutputThatWasThereStays) {
    ASSERT_NO_FATAL_FAILURE(addSink("KavoraAudio"));
    {
        auto device = makePulseVirtualAudioDevice();
        ASSERT_TRUE(device->start("KavoraAudio", "127.0.0.1", socket.localPort()));
    }
    // The device has gone out of scope without stop(), so its destructor must also leave alone an
    // output it did not make.
    EXPECT_TRUE(sinkNames().contains("KavoraAudio"));
}

TEST_F(PulseVirtualDevice, BadNamesAndAddressesAreRefused) {
    auto device = makePulseVirtualAudioDevice();
    // A name with spaces could otherwise read as further module arguments, here rate=1.
    EXPECT_FALSE(device->start("Kavora Audio rate=1", "127.0.0.1", socket.localPort()));
    EXPECT_FALSE(device->start("KavoraAudio", "localhost", socket.localPort()));
    EXPECT_FALSE(device->isForwarding());
    EXPECT_FALSE(sinkNames().contains("KavoraAudio"));
}
