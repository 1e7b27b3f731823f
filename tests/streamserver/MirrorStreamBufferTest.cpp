#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "MirrorPackets.h"
#include "streamserver/mirror_packet_header.h"
#include "streamserver/mirror_stream_buffer.h"

using namespace kavora::test;

namespace {

struct BufferDeleter {
    void operator()(mirror_stream_buffer_t* handler) const { mirror_stream_buffer_free(handler); }
};
using Buffer = std::unique_ptr<mirror_stream_buffer_t, BufferDeleter>;

int feed(mirror_stream_buffer_t* handler, const std::string& bytes, size_t from, size_t count) {
    return mirror_stream_buffer_feed(handler, "127.0.0.7",
                                     reinterpret_cast<const unsigned char*>(bytes.data()) + from,
                                     static_cast<int>(count));
}

// Feeds the stream in reads of `chunk` bytes (the last one shorter).
void feedInChunks(mirror_stream_buffer_t* handler, const std::string& stream, size_t chunk) {
    for (size_t at = 0; at < stream.size(); at += chunk)
        ASSERT_EQ(feed(handler, stream, at, std::min(chunk, stream.size() - at)),
                  MIRROR_STREAM_FEED_OK);
}

}  // namespace

// Whatever the reads' size, every packet comes out once, whole, in order, when its last byte
// arrives: a packet cut over many reads, several packets in one read, and a packet just below
// the buffer's size that shares reads with its neighbours.
TEST(MirrorStreamBuffer, PacketsComeOutWholeAndInOrderWhateverTheReads) {
    const std::vector<std::pair<std::uint16_t, std::string>> sent = {
        {MIRROR_PACKET_SCREEN_CONFIG, patternPayload(37, 1)},
        {MIRROR_PACKET_SCREEN_FRAME, patternPayload(5000, 2)},
        {MIRROR_PACKET_SCREEN_FRAME, patternPayload(1, 3)},
        {MIRROR_PACKET_CAMERA_FRAME,
         patternPayload(MIRROR_STREAM_BUFFER_SIZE - MIRROR_PACKET_HEADER_SIZE, 4)},
        {MIRROR_PACKET_CAMERA_CONFIG, patternPayload(300, 5)},
        {MIRROR_PACKET_SCREEN_FRAME, patternPayload(70000, 6)},
    };
    std::string stream;
    for (const auto& [type, payload] : sent)
        stream += mirrorPacket(type, payload);

    for (const size_t chunk : {size_t(1024), size_t(1), size_t(127), size_t(129), size_t(65536),
                               size_t(1500000), stream.size()}) {
        SCOPED_TRACE("reads of " + std::to_string(chunk));
        PacketRecorder recorder;
        Buffer handler(mirror_stream_buffer_create(recorder.callbacks()));
        ASSERT_TRUE(handler);
        // Byte by byte only through the three small packets at the start.
        const std::string part = chunk == 1 ? stream.substr(0, 128 * 3 + 37 + 5000 + 1) : stream;
        feedInChunks(handler.get(), part, chunk);
        const auto packets = recorder.packets();
        const size_t expected = chunk == 1 ? 3 : sent.size();
        ASSERT_EQ(packets.size(), expected);
        for (size_t i = 0; i < expected; ++i) {
            EXPECT_EQ(packets[i].type, sent[i].first);
            EXPECT_TRUE(packets[i].payload == sent[i].second) << "packet " << i;
            EXPECT_EQ(packets[i].sender, "127.0.0.7");
        }
    }
}

TEST(MirrorStreamBuffer, APacketComesOutOnlyWithItsLastByte) {
    PacketRecorder recorder;
    Buffer handler(mirror_stream_buffer_create(recorder.callbacks()));
    const std::string packet = mirrorPacket(MIRROR_PACKET_SCREEN_FRAME, patternPayload(3000, 9));
    ASSERT_EQ(feed(handler.get(), packet, 0, packet.size() - 1), MIRROR_STREAM_FEED_OK);
    EXPECT_EQ(recorder.count(), 0u);
    ASSERT_EQ(feed(handler.get(), packet, packet.size() - 1, 1), MIRROR_STREAM_FEED_OK);
    EXPECT_EQ(recorder.count(), 1u);
}

// An empty header alone waits; with anything after it, it is skipped without a packet.
TEST(MirrorStreamBuffer, EmptyHeadersAreSkippedOnceMoreFollows) {
    PacketRecorder recorder;
    Buffer handler(mirror_stream_buffer_create(recorder.callbacks()));
    const std::string empty = mirrorHeader(MIRROR_PACKET_SCREEN_FRAME, 0);
    ASSERT_EQ(feed(handler.get(), empty, 0, empty.size()), MIRROR_STREAM_FEED_OK);
    EXPECT_EQ(recorder.count(), 0u);
    const std::string next = mirrorPacket(MIRROR_PACKET_SCREEN_FRAME, "abc") + empty + empty;
    ASSERT_EQ(feed(handler.get(), next, 0, next.size()), MIRROR_STREAM_FEED_OK);
    ASSERT_EQ(recorder.count(), 1u);
    EXPECT_EQ(recorder.packets()[0].payload, "abc");
}

// A header announcing more than the buffer holds can never complete: the stream is refused from
// there on, and nothing is read beyond the buffers.
TEST(MirrorStreamBuffer, AnOversizedHeaderBreaksTheStream) {
    for (const std::uint32_t announced :
         {std::uint32_t(MIRROR_STREAM_BUFFER_SIZE - MIRROR_PACKET_HEADER_SIZE + 1),
          std::uint32_t(0x80000000u), std::uint32_t(0xffffffffu)}) {
        SCOPED_TRACE(announced);
        PacketRecorder recorder;
        Buffer handler(mirror_stream_buffer_create(recorder.callbacks()));
        const std::string stream = mirrorPacket(MIRROR_PACKET_SCREEN_FRAME, "ok") +
                                   mirrorHeader(MIRROR_PACKET_SCREEN_FRAME, announced) + "xyz";
        EXPECT_EQ(feed(handler.get(), stream, 0, stream.size()), MIRROR_STREAM_FEED_OVERSIZED);
        EXPECT_EQ(recorder.count(), 1u);
        const std::string more = mirrorPacket(MIRROR_PACKET_SCREEN_FRAME, "late");
        EXPECT_EQ(feed(handler.get(), more, 0, more.size()), MIRROR_STREAM_FEED_OVERSIZED);
        EXPECT_EQ(recorder.count(), 1u);
    }
}

TEST(MirrorStreamBuffer, FeedsWithoutHandlerAddressOrBytesAreDropped) {
    PacketRecorder recorder;
    Buffer handler(mirror_stream_buffer_create(recorder.callbacks()));
    const std::string packet = mirrorPacket(MIRROR_PACKET_SCREEN_FRAME, "abc");
    const auto* bytes = reinterpret_cast<const unsigned char*>(packet.data());
    EXPECT_EQ(mirror_stream_buffer_feed(nullptr, "1.2.3.4", bytes, 10), MIRROR_STREAM_FEED_DROPPED);
    EXPECT_EQ(mirror_stream_buffer_feed(handler.get(), nullptr, bytes, 10),
              MIRROR_STREAM_FEED_DROPPED);
    EXPECT_EQ(mirror_stream_buffer_feed(handler.get(), "1.2.3.4", bytes, 0),
              MIRROR_STREAM_FEED_DROPPED);
    EXPECT_EQ(mirror_stream_buffer_feed(handler.get(), "1.2.3.4", bytes, -5),
              MIRROR_STREAM_FEED_DROPPED);
    // The dropped feeds left the stream where it was.
    EXPECT_EQ(feed(handler.get(), packet, 0, packet.size()), MIRROR_STREAM_FEED_OK);
    EXPECT_EQ(recorder.count(), 1u);
}
