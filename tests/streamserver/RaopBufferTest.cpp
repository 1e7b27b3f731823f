#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "streamserver/aac_eld.h"
#include "streamserver/raop_buffer.h"

namespace {

struct BufferDeleter {
    void operator()(raop_buffer_t* buffer) const { raop_buffer_free(buffer); }
};
using Buffer = std::unique_ptr<raop_buffer_t, BufferDeleter>;

// An RTP packet whose payload tells its sequence number: "p<seq>" padded to `size` bytes.
std::vector<unsigned char> packet(unsigned seq, size_t size = 8) {
    std::vector<unsigned char> bytes = {0x80,
                                        0x60,
                                        static_cast<unsigned char>(seq >> 8),
                                        static_cast<unsigned char>(seq),
                                        0,
                                        0,
                                        1,
                                        0,
                                        0xde,
                                        0xad,
                                        0xbe,
                                        0xef};
    std::string payload = "p" + std::to_string(seq);
    payload.resize(size, '.');
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

// What comes out: each payload's text, "silence" for a turn of zeros.
std::vector<std::string> drain(raop_buffer_t* buffer, int no_resend = 1) {
    std::vector<std::string> out;
    int length = 0;
    while (const unsigned char* audio = raop_buffer_next(buffer, &length, no_resend)) {
        const std::string text(reinterpret_cast<const char*>(audio), static_cast<size_t>(length));
        out.push_back(text.find_first_not_of('\0') == std::string::npos
                          ? "silence/" + std::to_string(length)
                          : text.substr(0, text.find('.')));
    }
    return out;
}

// One step of a case: a packet arrives (seq >= 0) or a flush happens (flush != NO), then
// the buffer is drained.
struct Step {
    int seq;
    int stored;
    std::vector<std::string> out;
    int flush = -42;
};

struct SequenceCase {
    const char* name;
    std::vector<Step> steps;
};

}  // namespace

TEST(RaopBuffer, SequenceTable) {
    const std::vector<SequenceCase> cases = {
        {"in order across the wrap at 65535",
         {{65534, 1, {"p65534"}}, {65535, 1, {"p65535"}}, {0, 1, {"p0"}}, {1, 1, {"p1"}}}},
        {"a gap becomes silence of the last packet's length, the late packet is dropped",
         {{10, 1, {"p10"}}, {12, 1, {"silence/8", "p12"}}, {11, 0, {}}, {13, 1, {"p13"}}}},
        {"a gap across the wrap", {{65535, 1, {"p65535"}}, {1, 1, {"silence/8", "p1"}}}},
        {"duplicates are handed out once",
         {{5, 1, {"p5"}}, {5, 0, {}}, {6, 1, {"p6"}}, {6, 0, {}}}},
        {"a late packet long after is dropped", {{300, 1, {"p300"}}, {290, 0, {}}}},
        {"a jump of 40 restarts the buffer at the packet without silence",
         {{100, 1, {"p100"}}, {140, 1, {"p140"}}, {141, 1, {"p141"}}, {120, 0, {}}}},
        {"a packet 31 ahead of the next one due leaves 31 turns of silence",
         {{100, 1, {"p100"}},
          {132, 1,
           [] {
               std::vector<std::string> out(31, "silence/8");
               out.push_back("p132");
               return out;
           }()}}},
        {"a flush to a number makes what comes before it late",
         {{7, 1, {"p7"}}, {-1, 0, {}, 500}, {499, 0, {}}, {500, 1, {"p500"}}, {501, 1, {"p501"}}}},
        {"a flush without a number empties the buffer and the next packet starts it",
         {{7, 1, {"p7"}}, {-1, 0, {}, -1}, {3, 1, {"p3"}}, {4, 1, {"p4"}}}},
    };
    for (const SequenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        Buffer buffer(raop_buffer_new(4));
        ASSERT_TRUE(buffer);
        for (const Step& step : c.steps) {
            if (step.flush != -42) raop_buffer_flush(buffer.get(), step.flush);
            if (step.seq >= 0) {
                const auto bytes = packet(static_cast<unsigned>(step.seq));
                EXPECT_EQ(raop_buffer_queue(buffer.get(), bytes.data(), int(bytes.size()), 1),
                          step.stored)
                    << "packet " << step.seq;
            }
            EXPECT_EQ(drain(buffer.get()), step.out) << "after " << step.seq;
        }
    }
}

// While a resend is still possible the buffer waits for a missing packet, up to a full window,
// and asks for exactly the missing run at its head.
TEST(RaopBuffer, WithResendsAGapWaitsAndIsAskedFor) {
    Buffer buffer(raop_buffer_new(4));
    for (const unsigned seq : {20u, 23u, 24u}) {
        const auto bytes = packet(seq);
        raop_buffer_queue(buffer.get(), bytes.data(), int(bytes.size()), 1);
    }
    EXPECT_EQ(drain(buffer.get(), 0), std::vector<std::string>{"p20"});
    std::vector<std::pair<unsigned, unsigned>> asked;
    raop_buffer_handle_resends(
        buffer.get(),
        [](void* opaque, unsigned short first, unsigned short count) {
            static_cast<std::vector<std::pair<unsigned, unsigned>>*>(opaque)->push_back(
                {first, count});
        },
        &asked);
    EXPECT_EQ(asked, (std::vector<std::pair<unsigned, unsigned>>{{21, 2}}));
    for (const unsigned seq : {22u, 21u}) {
        const auto bytes = packet(seq);
        raop_buffer_queue(buffer.get(), bytes.data(), int(bytes.size()), 1);
    }
    EXPECT_EQ(drain(buffer.get(), 0), (std::vector<std::string>{"p21", "p22", "p23", "p24"}));
}

TEST(RaopBuffer, LengthsOutsideAPacketAndOversizedPayloadsAreRefused) {
    Buffer buffer(raop_buffer_new(4));
    const auto small = packet(1);
    EXPECT_EQ(raop_buffer_queue(buffer.get(), small.data(), 11, 1), -1);
    std::vector<unsigned char> huge(RAOP_PACKET_MAX_LENGTH + 1, 0);
    EXPECT_EQ(raop_buffer_queue(buffer.get(), huge.data(), int(huge.size()), 1), -1);
    // A raw payload larger than a slot is dropped, not cut.
    const auto big = packet(2, RAOP_BUFFER_SLOT_SIZE + 1);
    EXPECT_EQ(raop_buffer_queue(buffer.get(), big.data(), int(big.size()), 1), 0);
    const auto fits = packet(3, RAOP_BUFFER_SLOT_SIZE);
    EXPECT_EQ(raop_buffer_queue(buffer.get(), fits.data(), int(fits.size()), 1), 1);
    int length = 0;
    ASSERT_TRUE(raop_buffer_next(buffer.get(), &length, 1));
    EXPECT_EQ(length, RAOP_BUFFER_SLOT_SIZE);
}

// Packets of the AAC-ELD kind that do not decode still take their turn, with no audio; a lost
// one is one decoded frame of silence.
TEST(RaopBuffer, AacEldTurnsOfBrokenAndLostPackets) {
    Buffer buffer(raop_buffer_new(RAOP_CODEC_AAC_ELD));
    for (const unsigned seq : {1u, 3u}) {
        const auto bytes = packet(seq);
        EXPECT_EQ(raop_buffer_queue(buffer.get(), bytes.data(), int(bytes.size()), 1), 1);
    }
    std::vector<int> lengths;
    int length = -1;
    while (raop_buffer_next(buffer.get(), &length, 1))
        lengths.push_back(length);
    EXPECT_EQ(lengths, (std::vector<int>{0, AAC_ELD_FRAME_BYTES, 0}));
}
