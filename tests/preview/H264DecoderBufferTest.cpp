/*
 * Checks how H.264 byte streams are cut at their start codes into length-prefixed packets, and how
 * the reader and writer of binary data behave at their limits. Tables of raw pushes go through a
 * fresh splitter whose delegate records each delivery, and the record is compared with the
 * expected types and bytes. Further tests cover start code offsets, a very large unit and the
 * variant that takes a stream in arbitrary pieces. A clip made with ffmpeg is then split, rejoined
 * and decoded again, with DataReader taking the packets apart, so a fault in the reader can show
 * up there as well.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <initializer_list>
#include <utility>
#include <vector>

#include "preview/DataReader.h"
#include "preview/DataWriter.h"
#include "preview/H264DecoderBuffer.h"
#include "support/H264Clip.h"
#include "support/TestUtil.h"

using namespace kavora;

namespace {

using Bytes = std::vector<std::uint8_t>;
using Delivery = std::pair<int, QByteArray>;

// Keeps the deliveries in the order they come, as type and bytes, so a test can check order and
// grouping together.
struct Recorder : H264DecoderBufferDelegate {
    std::vector<Delivery> got;
    void decoderBuffer(H264DecoderBuffer*, const QByteArray& data, std::int32_t type) override {
        got.emplace_back(type, data);
    }
};

// One unit as a packet: its length, big-endian, then the unit.
QByteArray packet(std::initializer_list<std::uint8_t> unit) {
    QByteArray out;
    const auto n = static_cast<std::uint32_t>(unit.size());
    // The casts keep the low eight bits of each shift: a unit of four bytes starts with 00 00 00
    // 04, one of 300 bytes with 00 00 01 2C.
    out.append(char(n >> 24)).append(char(n >> 16)).append(char(n >> 8)).append(char(n));
    for (std::uint8_t b : unit)
        out.append(char(b));
    return out;
}

// The flag picks the entry point: pushFirstFrameData when true, pushNotFirstFrameData when false.
struct Push {
    bool configuration;
    Bytes bytes;
};

// The expected deliveries are those of all pushes together, in order, and don't say which push
// gave which.
struct SplitCase {
    const char* what;
    std::vector<Push> pushes;
    std::vector<Delivery> expected;
    bool clearAfterFirstPush = false;
};

// The low five bits of the byte after the start code are the unit's type: 0x67 gives 7 (SPS), 0x68
// gives 8 (PPS). Both constants must stay above kSplitCases, which is built from them at start-up
// in order of definition.
const Bytes kSps4 = {0, 0, 0, 1, 0x67, 0x42, 0xC0, 0x1E};
const Bytes kPps4 = {0, 0, 0, 1, 0x68, 0xCE, 0x3C, 0x80};

// Joins byte vectors for the table below; the sums of packet() results there use QByteArray's own
// operator.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Parameter sets and SEI (types 7, 8 and 6) are expected alone and at once, while slices and a
// delimiter are collected into one group that carries its last unit's type. With units 09, 67, 68,
// 06, 65 in one push, 7, 8 and 6 come first, then 09 and 65 together as type 5. A push that ends
// in an SEI leaves its slices waiting, so 41 AA comes out only with the 41 BB of the next push.
const SplitCase kSplitCases[] = {
    {"configuration with 4-byte start codes: SPS and PPS alone",
     {{true, kSps4 + kPps4}},
     {{7, packet({0x67, 0x42, 0xC0, 0x1E})}, {8, packet({0x68, 0xCE, 0x3C, 0x80})}}},
    {"configuration with 3-byte start codes",
     {{true, {0, 0, 1, 0x67, 0x42, 0xC0, 0x1E, 0, 0, 1, 0x68, 0xCE, 0x3C, 0x80}}},
     {{7, packet({0x67, 0x42, 0xC0, 0x1E})}, {8, packet({0x68, 0xCE, 0x3C, 0x80})}}},
    {"configuration with mixed start codes: both units, neither holds the other",
     {{true, {0, 0, 1, 0x67, 0x42, 0xC0, 0x1E, 0, 0, 0, 1, 0x68, 0xCE, 0x3C, 0x80}}},
     {{7, packet({0x67, 0x42, 0xC0, 0x1E})}, {8, packet({0x68, 0xCE, 0x3C, 0x80})}}},
    {"configuration with a third unit: all three",
     {{true, kSps4 + kPps4 + Bytes{0, 0, 0, 1, 0x68, 0xEE, 0x31}}},
     {{7, packet({0x67, 0x42, 0xC0, 0x1E})},
      {8, packet({0x68, 0xCE, 0x3C, 0x80})},
      {8, packet({0x68, 0xEE, 0x31})}}},
    {"configuration with zero padding between its units: the padding is no part of the SPS",
     {{true, Bytes{0, 0, 0, 1, 0x67, 0x42, 0xC0, 0x1E, 0, 0} + kPps4}},
     {{7, packet({0x67, 0x42, 0xC0, 0x1E})}, {8, packet({0x68, 0xCE, 0x3C, 0x80})}}},
    {"configuration of one unit", {{true, kSps4}}, {{7, packet({0x67, 0x42, 0xC0, 0x1E})}}},
    {"configuration without a start code gives nothing",
     {{true, {0x67, 0x42, 0xC0, 0x1E, 0x68}}},
     {}},
    {"two slices of one picture: one group with the second's type",
     {{false, {0, 0, 0, 1, 0x65, 0xAA, 0xAB, 0, 0, 1, 0x65, 0xBB}}},
     {{5, packet({0x65, 0xAA, 0xAB}) + packet({0x65, 0xBB})}}},
    {"delimiter, SPS, PPS, SEI and IDR: three alone, then delimiter and slice as one group",
     {{false, Bytes{0, 0, 0, 1, 0x09, 0xF0} + kSps4 + kPps4 +
                  Bytes{0, 0, 0, 1, 0x06, 0x05, 0x01, 0, 0, 0, 1, 0x65, 0x88, 0x84}}},
     {{7, packet({0x67, 0x42, 0xC0, 0x1E})},
      {8, packet({0x68, 0xCE, 0x3C, 0x80})},
      {6, packet({0x06, 0x05, 0x01})},
      {5, packet({0x09, 0xF0}) + packet({0x65, 0x88, 0x84})}}},
    {"an SEI after the slices goes alone; the slices wait for the next push",
     {{false, {0, 0, 0, 1, 0x41, 0xAA, 0, 0, 1, 0x06, 0x05, 0x01}},
      {false, {0, 0, 0, 1, 0x41, 0xBB}}},
     {{6, packet({0x06, 0x05, 0x01})}, {1, packet({0x41, 0xAA}) + packet({0x41, 0xBB})}}},
    {"clear drops the waiting slices",
     {{false, {0, 0, 0, 1, 0x41, 0xAA, 0, 0, 1, 0x06, 0x05, 0x01}},
      {false, {0, 0, 0, 1, 0x41, 0xBB}}},
     {{6, packet({0x06, 0x05, 0x01})}, {1, packet({0x41, 0xBB})}},
     true},
    {"a buffer ending in 00 00 01: those bytes stay the last unit's",
     {{false, {0, 0, 0, 1, 0x41, 0xAA, 0, 0, 1}}},
     {{1, packet({0x41, 0xAA, 0, 0, 1})}}},
    {"zero padding between slices keeps them one picture",
     {{false, {0, 0, 0, 1, 0x41, 0xAA, 0, 0, 0, 0, 0, 1, 0x41, 0xBB}}},
     {{1, packet({0x41, 0xAA}) + packet({0x41, 0xBB})}}},
    {"zero padding after the last slice is dropped",
     {{false, {0, 0, 0, 1, 0x41, 0xAA, 0, 0, 0, 0, 0}}},
     {{1, packet({0x41, 0xAA})}}},
    {"bytes before the first start code are skipped",
     {{false, {0xFF, 0xEE, 0x00, 0, 0, 1, 0x41, 0xAA}}},
     {{1, packet({0x41, 0xAA})}}},
    {"a buffer ending with a 4-byte start code: the unit ends before it, nothing after it",
     {{false, {0, 0, 0, 1, 0x41, 0xAA, 0, 0, 0, 1}}},
     {{1, packet({0x41, 0xAA})}}},
    {"empty, zeros only, shorter than a start code and unit",
     {{false, {}}, {false, {0, 0, 0, 0, 0, 0}}, {false, {0, 0, 1}}, {true, {0, 0, 0, 1}}},
     {}},
};

}  // namespace

TEST(H264DecoderBuffer, SplitsAndGroupsUnits) {
    for (const SplitCase& c : kSplitCases) {
        SCOPED_TRACE(c.what);
        Recorder recorder;
        // A new splitter for each case, since waiting slices would otherwise run into the next
        // one. The recorder is declared first and so outlives the splitter that was given its
        // address.
        H264DecoderBuffer splitter;
        splitter.setDelegate(&recorder);
        bool first = true;
        for (const Push& push : c.pushes) {
            // For the empty push the length is 0 and data() may be null, so the splitter has to
            // cope with both.
            const auto length = static_cast<std::int32_t>(push.bytes.size());
            if (push.configuration)
                splitter.pushFirstFrameData(push.bytes.data(), length);
            else
                splitter.pushNotFirstFrameData(push.bytes.data(), length);
            // Falls between the two pushes, while 41 AA is still waiting; only 41 BB is left to
            // come out.
            if (first && c.clearAfterFirstPush) splitter.clear();
            first = false;
        }
        // Must stop the test on a mismatch, as the loop below indexes both lists by the expected
        // size.
        ASSERT_EQ(recorder.got.size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(recorder.got[i].first, c.expected[i].first);
            EXPECT_EQ(recorder.got[i].second.toHex(' '), c.expected[i].second.toHex(' '));
        }
    }
}

// The indices are the offsets of the start codes, not of the units behind them. No delegate is set
// here, so the configuration is also parsed with no one to receive it.
TEST(H264DecoderBuffer, ConfigurationIndicesAsLogged) {
    H264DecoderBuffer splitter;
    const Bytes both = kSps4 + kPps4;
    splitter.pushFirstFrameData(both.data(), static_cast<std::int32_t>(both.size()));
    EXPECT_EQ(splitter.spsIndex(), 0);
    // kSps4 is eight bytes long with its start code, so the second code begins at 8.
    EXPECT_EQ(splitter.ppsIndex(), 8);
    const Bytes three = {0xAA, 0, 0, 1, 0x67, 0x42, 0, 0, 1, 0x68, 0xCE};
    splitter.pushFirstFrameData(three.data(), static_cast<std::int32_t>(three.size()));
    EXPECT_EQ(splitter.spsIndex(), 1);
    // One stray byte, a 3-byte code at 1 and two unit bytes at 4 and 5 put the second code at 6.
    EXPECT_EQ(splitter.ppsIndex(), 6);
}

TEST(H264DecoderBuffer, UnitsLargerThanTwoMebibytesComeWhole) {
    Recorder recorder;
    H264DecoderBuffer splitter;
    splitter.setDelegate(&recorder);
    Bytes frame = {0, 0, 0, 1, 0x65};
    // Keeps the five bytes already there and fills the rest with 0x5A, which can't form a start
    // code, so the whole buffer is one unit.
    frame.resize(5 + 3 * 1024 * 1024, 0x5A);
    splitter.pushNotFirstFrameData(frame.data(), static_cast<std::int32_t>(frame.size()));
    ASSERT_EQ(recorder.got.size(), 1u);
    EXPECT_EQ(recorder.got[0].second.size(), 4 + 1 + 3 * 1024 * 1024);
    // The unit is 3 * 1048576 + 1 = 3145729 bytes, 0x00300001, followed by its first byte 0x65.
    EXPECT_EQ(recorder.got[0].second.mid(0, 5).toHex(), "0030000165");
}

// In this variant a unit ends only when a push ends in a start code; that code is kept and leads
// the next unit. The lengths are passed explicitly because the literals contain zero bytes, where
// a plain C string would end.
TEST(H264DecoderBuffer, ByteStreamVariantCutsAtTrailingStartCodes) {
    Recorder recorder;
    H264DecoderBuffer splitter;
    splitter.setDelegate(&recorder);
    splitter.pushData(QByteArray("\x00\x00\x00\x01\x67\x42", 6));  // no trailing code yet
    EXPECT_TRUE(recorder.got.empty());
    splitter.pushData(QByteArray("\x00\x00\x00\x01", 4));
    ASSERT_EQ(recorder.got.size(), 1u);
    EXPECT_EQ(recorder.got[0], Delivery(7, packet({0x67, 0x42})));
    splitter.pushData(QByteArray("\x41\xAA\x00\x00\x01", 5));  // the kept code leads it
    ASSERT_EQ(recorder.got.size(), 1u);  // a slice behind a 3-byte code: the group waits
    // The 4-byte code at the end closes the picture, so both slices come out as one group of type
    // 1.
    splitter.pushData(QByteArray("\x41\xBB\x00\x00\x00\x01", 6));
    ASSERT_EQ(recorder.got.size(), 2u);
    EXPECT_EQ(recorder.got[1], Delivery(1, packet({0x41, 0xAA}) + packet({0x41, 0xBB})));
    splitter.pushData(QByteArray("\x00\x00\x00\x01", 4));  // an empty unit: nothing
    EXPECT_EQ(recorder.got.size(), 2u);
}

// ffmpeg's clip, split by us and joined back into a byte stream, has the units ffmpeg reads in
// the clip (trace_headers), and decodes to the same pictures (framemd5).
TEST(H264DecoderBuffer, FfmpegClipSplitAndRejoined) {
    // With three slices a picture has several units, which tests the grouping; one slice is the
    // simple case.
    for (int slices : {1, 3}) {
        SCOPED_TRACE(slices);
        test::TempDir dir;
        test::H264ClipOptions options;
        options.slices = slices;
        const std::optional<test::H264Clip> clip = test::H264Clip::make(dir.path(), options);
        ASSERT_TRUE(clip);

        Recorder recorder;
        H264DecoderBuffer splitter;
        splitter.setDelegate(&recorder);
        std::vector<std::vector<int>> typesByPush;
        QByteArray rejoined;
        for (const QByteArray& unit : clip->accessUnits) {
            // The recorder is emptied for each access unit but the splitter stays the same, so
            // anything held back would turn up in the next unit's types.
            recorder.got.clear();
            splitter.pushNotFirstFrameData(reinterpret_cast<const std::uint8_t*>(unit.constData()),
                                           static_cast<std::int32_t>(unit.size()));
            std::vector<int> types;
            int groups = 0;
            for (const auto& [type, data] : recorder.got) {
                DataReader reader(data);
                int lastType = -1;
                while (reader.remaining() > 0) {
                    // A failed read becomes an empty array, so one to three stray bytes at a
                    // packet's end fail the size check.
                    const QByteArray lengthBytes = reader.readBytes(4).value_or(QByteArray());
                    ASSERT_EQ(lengthBytes.size(), 4);
                    // Without the casts a byte of 0x80 or more would be sign-extended where char
                    // is signed and spoil the length.
                    const std::uint32_t length =
                        std::uint8_t(lengthBytes[0]) << 24 | std::uint8_t(lengthBytes[1]) << 16 |
                        std::uint8_t(lengthBytes[2]) << 8 | std::uint8_t(lengthBytes[3]);
                    const std::optional<QByteArray> nal = reader.readBytes(length);
                    // Also stops a length of zero, for which readBytes gives no value, before
                    // at(0) looks at the first byte.
                    ASSERT_TRUE(nal) << "a packet's length runs past its bytes";
                    lastType = nal->at(0) & 0x1F;
                    types.push_back(lastType);
                    // Each unit gets a 4-byte start code, whichever length it had in the clip;
                    // decoders accept both.
                    rejoined += QByteArray("\x00\x00\x00\x01", 4) + *nal;
                }
                EXPECT_EQ(type, lastType);
                if (type != 6 && type != 7 && type != 8) ++groups;
            }
            EXPECT_EQ(groups, 1) << "one picture per access unit";
            typesByPush.push_back(types);
        }
        // Compared push by push, so a unit that slipped into a neighbouring access unit is noticed
        // even if the overall sequence is right.
        EXPECT_EQ(typesByPush, clip->nalTypes);
        const QString path = dir.file("rejoined.h264");
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(rejoined);
        // Closing flushes the data to disk before ffmpeg opens the file.
        out.close();
        EXPECT_EQ(test::ffmpegFrameMd5(path), clip->frameMd5);
    }
}

struct ReadCase {
    const char* what;
    QByteArray data;
    std::uint64_t poz;
    int reads;  // what is asked for: 1 byte, 2, 4, 8, or -1 for prefixed bytes
    bool fits;
};

// The length prefix is little-endian: 05 00 00 00 asks for five bytes where two follow. Position
// 1000 in eight bytes matters because an unsigned size minus position would wrap round to a huge
// remainder.
const ReadCase kReadCases[] = {
    {"a byte at the end", QByteArray(4, 'x'), 3, 1, true},
    {"a byte past the end", QByteArray(4, 'x'), 4, 1, false},
    {"two bytes, one left", QByteArray(4, 'x'), 3, 2, false},
    {"four bytes of four", QByteArray(4, 'x'), 0, 4, true},
    {"eight bytes, seven left", QByteArray(8, 'x'), 1, 8, false},
    {"a position far past the end", QByteArray(8, 'x'), 1000, 4, false},
    {"prefixed bytes longer than what follows", QByteArray("\x05\x00\x00\x00\x01\x02", 6), 0, -1,
     false},
    {"prefixed bytes that fit", QByteArray("\x02\x00\x00\x00\x01\x02", 6), 0, -1, true},
};

TEST(DataReader, ReadsAreBoundsChecked) {
    for (const ReadCase& c : kReadCases) {
        SCOPED_TRACE(c.what);
        DataReader reader(c.data);
        // Accepts a position at or past the end; it is the read after it that must fail.
        reader.setPoz(c.poz);
        bool got = false;
        switch (c.reads) {
            case 1:
                got = reader.readByte().has_value();
                break;
            case 2:
                got = reader.readUInt16().has_value();
                break;
            case 4:
                got = reader.readUInt32().has_value();
                break;
            case 8:
                got = reader.readDouble().has_value();
                break;
            default:
                got = reader.readPrefixedBytes().has_value();
                break;
        }
        EXPECT_EQ(got, c.fits);
        // For prefixed bytes this means going back over the four prefix bytes too: the position is
        // 0 again, not 4.
        if (!c.fits) {
            EXPECT_EQ(reader.poz(), c.poz) << "a failed read does not advance";
        }
    }
}

// The format carries no field tags, so the reads below must follow the order of the writes
// exactly.
TEST(DataReader, ReadsWhatTheWriterWrote) {
    QByteArray buffer;
    DataWriter writer(buffer);
    writer.writeInt16(-2);
    writer.writeUInt32(0xA1B2C3D4u);
    // Too large for 32 bits, so a truncated write or read would show.
    writer.writeInt64(-5000000000LL);
    writer.writeBool(true);
    // 0.25 and -1.5 are exact in binary, which is why they can be compared for equality.
    writer.writeDouble(0.25);
    writer.writeFloat(-1.5f);
    writer.writeString(QStringLiteral("zoë"));
    writer.writeBytes(QByteArray());  // nothing
    writer.writeBytes("ab", 0);       // nothing
    writer.writePrefixedBytes("xyz");
    DataReader reader(buffer);
    // The reads return optionals, and an empty one equals no value, so a failed read fails its
    // line.
    EXPECT_EQ(reader.readInt16(), -2);
    EXPECT_EQ(reader.readUInt32(), 0xA1B2C3D4u);
    EXPECT_EQ(reader.readInt64(), -5000000000LL);
    EXPECT_EQ(reader.readBool(), true);
    EXPECT_EQ(reader.readDouble(), 0.25);
    EXPECT_EQ(reader.readFloat(), -1.5f);
    EXPECT_EQ(reader.readString(), QStringLiteral("zoë"));
    EXPECT_EQ(reader.readPrefixedBytes(), QByteArray("xyz"));
    // Also proves that the two empty writes left no bytes behind.
    EXPECT_EQ(reader.remaining(), 0u);
    // Asking for zero bytes gives no value rather than an empty array.
    EXPECT_FALSE(reader.readBytes(0));
}
