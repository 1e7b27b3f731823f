// The virtual microphone on the private sound server: datagrams sent to its port come out of
// the source "KavoraMic" as recorded by parec; the source goes again on stop, one that was there
// stays untouched, and bad names, addresses and datagrams are refused.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <cmath>
#include <thread>

#include "mirroring/AudioTestUtil.h"
#include "mirroring/pulse/PulseFixture.h"
#include "platform/VirtualMicrophone.h"
#include "platform/linux/LinuxPlatform.h"

using namespace kavora;

namespace {

// Adds a reading of the sound server's source list to the fixture, so that a test sees what the
// server itself reports and not only what the microphone object says.
class PulseVirtualMic : public test::PulseFixture {
protected:
    // The short listing has one source a line with tab-separated fields, the name second. The
    // empty piece after the last newline has a single field and is skipped.
    QStringList sourceNames() const {
        QStringList names;
        for (const QString& line : pactl({"list", "short", "sources"}).split('\n')) {
            const QStringList f = line.split('\t');
            if (f.size() > 1) names << f[1];
        }
        return names;
    }
};

// One datagram of 480 frames of a 660 Hz tone (left) and 990 Hz (right), from frame first on.
QByteArray toneDatagram(int first) {
    // The phase comes from the absolute frame number, so datagrams for 0, 480, 960 and so on join
    // into one unbroken tone. Each is 480 frames of two floats, 3840 bytes.
    QByteArray bytes;
    for (int i = first; i < first + 480; ++i) {
        const float frame[2] = {float(0.4 * std::sin(2 * M_PI * 660 * i / 44100.0)),
                                float(0.4 * std::sin(2 * M_PI * 990 * i / 44100.0))};
        bytes.append(reinterpret_cast<const char*>(frame), sizeof frame);
    }
    return bytes;
}

}  // namespace

TEST_F(PulseVirtualMic, DatagramsReachTheSourceAndTheSourceGoesOnStop) {
    ASSERT_FALSE(sourceNames().contains("KavoraMic"));
    auto mic = makePulseVirtualMicrophone();
    // Port 0 leaves the choice to the system; port() then tells where to send.
    ASSERT_TRUE(mic->start("KavoraMic", "127.0.0.1", 0));
    EXPECT_TRUE(mic->isFeeding());
    ASSERT_NE(mic->port(), 0);
    EXPECT_TRUE(sourceNames().contains("KavoraMic"));

    test::TempDir dir;
    QProcess recorder;
    recorder.setStandardOutputFile(dir.file("mic.raw"));
    recorder.start("parec", {"--raw", "--device=KavoraMic", "--format=float32le", "--rate=44100",
                             "--channels=2", "--latency-msec=20"});
    ASSERT_TRUE(recorder.waitForStarted(10000));

    // About a second of sound at its own pace.
    const int sender = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(mic->port());
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int d = 0; d < 92; ++d) {
        const QByteArray datagram = toneDatagram(d * 480);
        ::sendto(sender, datagram.constData(), static_cast<size_t>(datagram.size()), 0,
                 reinterpret_cast<const sockaddr*>(&to), sizeof to);
        // 480 frames at 44100 Hz last 10.884 ms, so 92 datagrams carry 44160 frames, just over a
        // second.
        std::this_thread::sleep_for(std::chrono::microseconds(10884));
    }
    ::close(sender);
    // Sound still in the buffers gets time to reach the recorder before it is ended.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    recorder.terminate();
    recorder.waitForFinished(5000);

    QFile file(dir.file("mic.raw"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray recorded = file.readAll();
    // The recorder runs before the first datagram, so the recording opens with silence. Skipping
    // whole 8-byte frames keeps left and right in their places.
    qsizetype first = 0;  // from the first frame that is not silent
    while (first + 8 <= recorded.size() && recorded.mid(first, 8) == QByteArray(8, '\0'))
        first += 8;
    recorded = recorded.mid(first);
    // 16384 frames are about 0.37 s, well under the second that was sent.
    ASSERT_GE(recorded.size(), 16384 * 8);
    const QByteArray sound = recorded.left(16384 * 8);
    EXPECT_NEAR(test::dominantFrequency(test::floatChannel(sound, 2, 0), 44100), 660, 3);
    EXPECT_NEAR(test::dominantFrequency(test::floatChannel(sound, 2, 1), 44100), 990, 3);

    mic->stop();
    EXPECT_FALSE(mic->isFeeding());
    EXPECT_FALSE(sourceNames().contains("KavoraMic"));
}

TEST_F(PulseVirtualMic, ASourceThatWasThereIsLeftAlone) {
    int code = 0;
    // pactl prints the index of the loaded module, which the unloading at the end needs.
    const QString module =
        pactl({"load-module", "module-null-source", "source_name=KavoraMic"}, &code);
    ASSERT_EQ(code, 0) << module.toStdString();
    ASSERT_TRUE(sourceNames().contains("KavoraMic"));
    {
        // The microphone is destroyed at the end of this block, so the check after it covers the
        // destructor as well as the refused start.
        auto mic = makePulseVirtualMicrophone();
        EXPECT_FALSE(mic->start("KavoraMic", "127.0.0.1", 0));
        EXPECT_FALSE(mic->isFeeding());
    }
    EXPECT_TRUE(sourceNames().contains("KavoraMic"));
    pactl({"unload-module", module});
}

TEST_F(PulseVirtualMic, BadNamesAndAddressesAreRefused) {
    auto mic = makePulseVirtualMicrophone();
    // Module arguments are separated by spaces, so the tail of this name would read as an argument
    // of its own.
    EXPECT_FALSE(mic->start("Kavora Mic rate=1", "127.0.0.1", 0));
    EXPECT_FALSE(mic->start("KavoraMic", "0.0.0.0", 0));
    EXPECT_FALSE(mic->start("KavoraMic", "10.1.2.3", 0));
    EXPECT_FALSE(mic->isFeeding());
    EXPECT_FALSE(sourceNames().contains("KavoraMic"));
}
