// The mirror stream's header, its send time, the Annex-B payloads and the safe-mode scramble.
#include <gtest/gtest.h>

#include <QByteArray>

#include "mirroring/H264Packet.h"
#include "mirroring/MirrorPacket.h"
#include "mirroring/SafeModeScramble.h"
#include "platform/UserDefaults.h"
#include "support/TestUtil.h"

namespace kavora {
namespace {

// Takes ints rather than chars so that values above 0x7f, such as 0x88, can be listed without a
// narrowing error; each one is cut to its low byte.
QByteArray bytes(std::initializer_list<int> list) {
    QByteArray out;
    for (int b : list)
        out.append(static_cast<char>(b));
    return out;
}

TEST(MirrorPacketHeader, GoldenBytesOfAFrameHeader) {
    // 5000-byte frame sent at 1.5 s: length, type, zero word, fraction 0x80000000, seconds 1.
    const QByteArray header = mirrorPacketHeader(MIRROR_PACKET_SCREEN_FRAME, 5000, 1500);
    ASSERT_EQ(header.size(), 128);
    // Words are little-endian: 5000 is 0x1388, so it starts 0x88, 0x13. Half a second is half of
    // 2^32, 0x80000000, and its only non-zero byte comes last, just before the seconds.
    EXPECT_EQ(header.left(16), bytes({0x88, 0x13, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00,
                                      0x00, 0x80, 0x01, 0x00, 0x00, 0x00}));
    // The 16 bytes checked above and these 112 make up the whole 128-byte header, so a stray value
    // in the unused part fails here.
    EXPECT_EQ(header.mid(16), QByteArray(112, '\0'));

    // The payload follows the header directly, 128 + 3 = 131 bytes, and the length field counts
    // the payload alone.
    const QByteArray packet = mirrorPacket(MIRROR_PACKET_SCREEN_CONFIG, "abc", 1500);
    EXPECT_EQ(packet.size(), 131);
    EXPECT_EQ(packet.left(8), bytes({3, 0, 0, 0, 0x00, 0x01, 0, 0}));
    EXPECT_EQ(packet.mid(128), QByteArray("abc"));
}

struct SendTimeCase {
    std::uint64_t ms;
    std::uint32_t seconds;
    std::uint32_t fraction;
};
// The fraction is the millisecond remainder times 2^32 / 1000, rounded down: 1 ms gives
// 4294967.296 and so 4294967, and 999 ms gives 4290672328. The last row is exactly 2^32 seconds
// plus 250 ms, so the seconds wrap to 0 while the fraction is a quarter of 2^32.
const SendTimeCase kSendTimes[] = {
    {0, 0, 0},
    {1, 0, 4294967},
    {500, 0, 2147483648u},
    {999, 0, 4290672328u},
    {1000, 1, 0},
    {1500, 1, 2147483648u},
    {123456789, 123456, 3388729196u},
    {4294967296000ull + 250, 0, 1073741824u},  // seconds keep their low 32 bits
};

TEST(MirrorPacketHeader, SendTimeFractionAndSeconds) {
    for (const auto& c : kSendTimes) {
        SCOPED_TRACE(c.ms);
        std::uint32_t seconds = 0, fraction = 0;
        mirror_packet_send_time(c.ms, &seconds, &fraction);
        EXPECT_EQ(seconds, c.seconds);
        EXPECT_EQ(fraction, c.fraction);
        // What the receiving side reads back from the bytes.
        const QByteArray raw = mirrorPacketHeader(MIRROR_PACKET_SCREEN_FRAME, 7, c.ms);
        const mirror_packet_header h =
            mirror_packet_header_read(reinterpret_cast<const std::uint8_t*>(raw.constData()));
        EXPECT_EQ(h.payload_size, 7u);
        EXPECT_EQ(h.type, MIRROR_PACKET_SCREEN_FRAME);
        EXPECT_EQ(h.time_seconds, c.seconds);
        EXPECT_EQ(h.time_fraction, c.fraction);
    }
}

TEST(H264Packet, LengthPrefixedUnitsBecomeAnnexB) {
    // Two units with four-byte big-endian lengths 2 and 3. Each length is replaced by a four-byte
    // start code, so the output is as long as the input.
    const QByteArray avcc = bytes({0, 0, 0, 2, 0x65, 0xaa, 0, 0, 0, 3, 0x41, 0xbb, 0xcc});
    H264Packet packet;
    packet.packetizeAVC(reinterpret_cast<const std::uint8_t*>(avcc.constData()), avcc.size());
    EXPECT_EQ(packet.data(), bytes({0, 0, 0, 1, 0x65, 0xaa, 0, 0, 0, 1, 0x41, 0xbb, 0xcc}));

    // A length that runs past the end stops the conversion; what came before stays.
    const QByteArray cut = bytes({0, 0, 0, 1, 0x09, 0, 0, 0, 9, 0x41, 0xbb});
    // The second unit claims 9 bytes where 2 are left. The packet object is reused on purpose: the
    // result must replace the earlier data, not be added to it.
    packet.packetizeAVC(reinterpret_cast<const std::uint8_t*>(cut.constData()), cut.size());
    EXPECT_EQ(packet.data(), bytes({0, 0, 0, 1, 0x09}));

    packet.packetizeAVC(nullptr, 0);
    EXPECT_TRUE(packet.data().isEmpty());
}

TEST(H264Packet, CodecConfigurationNeedsBothParameterSets) {
    H264Packet packet;
    packet.packetizeSPS_PPS(bytes({0x67, 0x42}), bytes({0x68, 0xce}));
    EXPECT_EQ(packet.data(), bytes({0, 0, 0, 1, 0x67, 0x42, 0, 0, 0, 1, 0x68, 0xce}));
    // Half a configuration gives no data at all, and the pair stored by the call before must be
    // gone too.
    packet.packetizeSPS_PPS(bytes({0x67, 0x42}), QByteArray());
    EXPECT_TRUE(packet.data().isEmpty());
}

TEST(SafeModeScramble, ChangesExactlyTheFirstSixteenBytesAndInverts) {
    const SafeModeKey key = SafeModeKey::defaultKey();
    std::vector<std::uint8_t> frame(40);
    for (std::size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<std::uint8_t>(i * 7);
    const auto original = frame;
    scrambleSafeModeFrame(frame.data(), frame.size(), key);
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        // The permutation gives the source position, and the vector is indexed by that source
        // position, not by the output position i. The sum wraps at 256, hence the cast.
        EXPECT_EQ(frame[i], static_cast<std::uint8_t>(original[key.permutation[i]] +
                                                      key.vector[key.permutation[i]]));
    }
    EXPECT_TRUE(std::equal(frame.begin() + 16, frame.end(), original.begin() + 16));
    EXPECT_NE(frame, original);
    unscrambleSafeModeFrame(frame.data(), frame.size(), key);
    EXPECT_EQ(frame, original);

    // Fewer than 16 bytes cannot fill the permuted block, so a short frame passes through
    // untouched.
    std::vector<std::uint8_t> shortFrame(10, 0x5a);
    scrambleSafeModeFrame(shortFrame.data(), shortFrame.size(), key);
    EXPECT_EQ(shortFrame, std::vector<std::uint8_t>(10, 0x5a));
}

TEST(SafeModeScramble, KeyComesFromSettingsAndMalformedValuesKeepTheDefault) {
    test::TempDir dir;
    UserDefaults defaults(dir.file("defaults.ini"));
    const SafeModeKey standard = SafeModeKey::defaultKey();
    EXPECT_EQ(SafeModeKey::fromDefaults(defaults).vector, standard.vector);
    // Sixteen entries that mark all sixteen slots must be a permutation, without which
    // unscrambling could not work. An index above 15 makes at() throw and fails the test.
    std::array<bool, 16> seen{};
    for (auto index : standard.permutation)
        seen.at(index) = true;
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](bool b) { return b; }));

    defaults.setString(kMirrorSafeModeVector, "000102030405060708090a0b0c0d0e0f");
    defaults.setString(kMirrorSafeModePermutation, "15,14,13,12,11,10,9,8,7,6,5,4,3,2,1,0");
    SafeModeKey key = SafeModeKey::fromDefaults(defaults);
    EXPECT_EQ(key.vector[15], 0x0f);
    EXPECT_EQ(key.permutation[0], 15u);

    // The vector is not hex. The permutation has sixteen entries, all in range, but 0 appears
    // twice and 15 is absent, so only a check for duplicates can refuse it.
    defaults.setString(kMirrorSafeModeVector, "xyz");
    defaults.setString(kMirrorSafeModePermutation, "0,0,1,2,3,4,5,6,7,8,9,10,11,12,13,14");
    key = SafeModeKey::fromDefaults(defaults);
    EXPECT_EQ(key.vector, standard.vector);
    EXPECT_EQ(key.permutation, standard.permutation);
}

}  // namespace
}  // namespace kavora
