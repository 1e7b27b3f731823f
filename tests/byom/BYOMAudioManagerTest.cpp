// The microphone feed against a UDP socket of the test on the loopback address: the datagrams
// each control type gives for a buffer, nothing before a stream start or with another type, the
// rate conversion keeping a tone's pitch, and a buffer too long for one datagram split on frames.
#include "byom/BYOMAudioManager.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace kavora {
namespace {

class Listener {
public:
    Listener() {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int size = 4 << 20;
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        socklen_t length = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~Listener() { ::close(fd_); }
    quint16 port() const { return port_; }

    // Every datagram that arrives until none has come for waitMs.
    std::vector<QByteArray> drain(int waitMs = 200) {
        std::vector<QByteArray> datagrams;
        pollfd p{fd_, POLLIN, 0};
        while (::poll(&p, 1, waitMs) == 1) {
            QByteArray bytes(70000, '\0');
            const auto n = ::recv(fd_, bytes.data(), static_cast<size_t>(bytes.size()), 0);
            if (n < 0) break;
            bytes.resize(n);
            datagrams.push_back(bytes);
        }
        return datagrams;
    }

private:
    int fd_ = -1;
    quint16 port_ = 0;
};

QByteArray monoPcm(const std::vector<std::int16_t>& samples) {
    return QByteArray(reinterpret_cast<const char*>(samples.data()),
                      static_cast<qsizetype>(samples.size() * 2));
}

std::vector<float> floats(const QByteArray& bytes) {
    std::vector<float> out(static_cast<std::size_t>(bytes.size()) / 4);
    std::memcpy(out.data(), bytes.constData(), out.size() * 4);
    return out;
}

TEST(BYOMAudioManager, FirstTypeSendsEachSampleScaledOnBothChannelsInOneDatagram) {
    Listener listener;
    BYOMAudioManager manager(QStringLiteral("127.0.0.1"), listener.port());
    manager.reInitResampleHandle(1);
    std::vector<std::int16_t> samples(1024);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>((static_cast<int>(i) * 97) % 65536 - 32768);
    samples[0] = -32768;
    samples[1] = 32767;
    samples[2] = 0;
    EXPECT_EQ(manager.sendAudioDataToDriver(monoPcm(samples)), 1);
    const auto datagrams = listener.drain();
    ASSERT_EQ(datagrams.size(), 1u);
    ASSERT_EQ(datagrams[0].size(), 8192);
    const auto out = floats(datagrams[0]);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const float expected = static_cast<float>(samples[i]) / 32768.0f;
        ASSERT_FLOAT_EQ(out[2 * i], expected) << i;
        ASSERT_FLOAT_EQ(out[2 * i + 1], expected) << i;
    }
}

TEST(BYOMAudioManager, SendsNothingWithoutAConverterOfAKnownType) {
    struct Case {
        const char* name;
        std::vector<std::int64_t> resets;  // stream starts before the buffer
    };
    const Case cases[] = {
        {"no stream start", {}},
        {"type 0", {0}},
        {"type 3", {3}},
        {"type -1 after type 1", {1, -1}},
    };
    const QByteArray pcm(2048, '\x10');
    for (const auto& c : cases) {
        Listener listener;
        BYOMAudioManager manager(QStringLiteral("127.0.0.1"), listener.port());
        for (auto type : c.resets)
            manager.reInitResampleHandle(type);
        EXPECT_EQ(manager.sendAudioDataToDriver(pcm), 0) << c.name;
        EXPECT_TRUE(listener.drain(100).empty()) << c.name;
    }
}

TEST(BYOMAudioManager, EmptyBufferSendsNothing) {
    Listener listener;
    BYOMAudioManager manager(QStringLiteral("127.0.0.1"), listener.port());
    manager.reInitResampleHandle(1);
    EXPECT_EQ(manager.sendAudioDataToDriver(QByteArray()), 0);
    EXPECT_TRUE(listener.drain(100).empty());
}

// Counts rising zero crossings of one channel: a tone's frequency times its duration.
int risingCrossings(const std::vector<float>& stereo) {
    int crossings = 0;
    for (std::size_t i = 2; i < stereo.size(); i += 2)
        if (stereo[i - 2] < 0 && stereo[i] >= 0) ++crossings;
    return crossings;
}

TEST(BYOMAudioManager, SecondTypeDoublesTheRateAndKeepsTheTone) {
    Listener listener;
    BYOMAudioManager manager(QStringLiteral("127.0.0.1"), listener.port());
    manager.reInitResampleHandle(2);
    constexpr int kBuffers = 43;  // about one second of 512-sample buffers at 22050 Hz
    constexpr double kTone = 1000.0;
    int sample = 0;
    for (int b = 0; b < kBuffers; ++b) {
        std::vector<std::int16_t> samples(512);
        for (auto& s : samples)
            s = static_cast<std::int16_t>(
                std::lround(16000.0 * std::sin(2 * M_PI * kTone * sample++ / 22050.0)));
        manager.sendAudioDataToDriver(monoPcm(samples));
    }
    QByteArray all;
    const auto datagrams = listener.drain();
    for (const auto& d : datagrams) {
        EXPECT_EQ(d.size() % BYOMAudioManager::kOutputFrameBytes, 0);
        all += d;
    }
    const qsizetype frames = all.size() / BYOMAudioManager::kOutputFrameBytes;
    // Twice the input frames, less the filter's short delay.
    EXPECT_LE(frames, 2 * 512 * kBuffers);
    EXPECT_GE(frames, 2 * 512 * kBuffers - 200);
    const auto out = floats(all);
    for (std::size_t i = 0; i < out.size(); i += 2)
        ASSERT_FLOAT_EQ(out[i], out[i + 1]) << i;
    // At 44100 Hz the same number of cycles as the input holds: the pitch is kept.
    const double seconds = static_cast<double>(frames) / 44100.0;
    EXPECT_NEAR(risingCrossings(out), kTone * seconds, 3);
}

TEST(BYOMAudioManager, LongBufferIsSplitIntoDatagramsOfWholeFrames) {
    Listener listener;
    BYOMAudioManager manager(QStringLiteral("127.0.0.1"), listener.port());
    manager.reInitResampleHandle(1);
    std::vector<std::int16_t> samples(20000);  // 160000 bytes once converted
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(i % 30000);
    EXPECT_EQ(manager.sendAudioDataToDriver(monoPcm(samples)), 3);
    const auto datagrams = listener.drain();
    ASSERT_EQ(datagrams.size(), 3u);
    QByteArray all;
    for (const auto& d : datagrams) {
        EXPECT_LE(d.size(), BYOMAudioUdpClient::kMaxDatagramBytes);
        EXPECT_EQ(d.size() % BYOMAudioManager::kOutputFrameBytes, 0);
        all += d;
    }
    ASSERT_EQ(all.size(), 160000);
    const auto out = floats(all);
    for (std::size_t i = 0; i < samples.size(); ++i)
        ASSERT_FLOAT_EQ(out[2 * i + 1], static_cast<float>(samples[i]) / 32768.0f) << i;
}

TEST(BYOMAudioUdpClient, SendsOnlyToLoopbackAddresses) {
    struct Case {
        const char* host;
        bool sends;
    };
    const Case cases[] = {{"127.0.0.1", true}, {"127.5.6.7", true},  {"10.0.0.1", false},
                          {"0.0.0.0", false},  {"not an ip", false}, {"", false}};
    for (const auto& c : cases) {
        BYOMAudioUdpClient client(QString::fromLatin1(c.host), 9, 8);
        EXPECT_EQ(client.canSend(), c.sends) << c.host;
    }
}

}  // namespace
}  // namespace kavora
