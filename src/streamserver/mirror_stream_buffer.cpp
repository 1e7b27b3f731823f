#include "streamserver/mirror_stream_buffer.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "streamserver/mirror_packet_header.h"

struct mirror_stream_buffer_s {
    std::unique_ptr<unsigned char[]> data;    // the reassembly buffer
    std::unique_ptr<unsigned char[]> packet;  // the payload handed out
    mirror_packet_sink_t sink = nullptr;
    void* opaque = nullptr;
    int data_length = 0;  // bytes held in data
    bool broken = false;  // an oversized header was seen
};

namespace {

constexpr int kHeaderSize = static_cast<int>(MIRROR_PACKET_HEADER_SIZE);
constexpr int kLargestPayload = MIRROR_STREAM_BUFFER_SIZE - kHeaderSize;

// Hands out every complete packet at the front of the buffer. False when a header announces
// more than the buffer can ever hold.
bool extractPackets(mirror_stream_buffer_t* handler, const char* sender_ip) {
    int offset = 0;
    bool ok = true;
    while (handler->data_length - offset >= kHeaderSize) {
        const mirror_packet_header header = mirror_packet_header_read(handler->data.get() + offset);
        const int held = handler->data_length - offset;
        if (header.payload_size > static_cast<uint32_t>(kLargestPayload)) {
            ok = false;
            break;
        }
        const int payload = static_cast<int>(header.payload_size);
        if (payload == 0) {
            // An empty header is skipped once anything follows it.
            if (held > kHeaderSize) {
                offset += kHeaderSize;
                continue;
            }
            break;
        }
        if (held < kHeaderSize + payload) break;
        std::memcpy(handler->packet.get(), handler->data.get() + offset + kHeaderSize,
                    static_cast<size_t>(payload));
        offset += kHeaderSize + payload;
        handler->sink(handler->opaque, sender_ip, handler->packet.get(), payload, header.type);
    }
    if (offset > 0) {
        handler->data_length -= offset;
        std::memmove(handler->data.get(), handler->data.get() + offset,
                     static_cast<size_t>(handler->data_length));
    }
    return ok;
}

void toCallbackRecord(void* opaque, const char* sender_ip, const unsigned char* data, int length,
                      int type) {
    const auto* callbacks = static_cast<const raop_callbacks_t*>(opaque);
    if (callbacks->video_process_data) callbacks->video_process_data(sender_ip, data, length, type);
}

}  // namespace

mirror_stream_buffer_t* mirror_stream_buffer_create(const raop_callbacks_t* callbacks) {
    return mirror_stream_buffer_create_with_sink(toCallbackRecord,
                                                 const_cast<raop_callbacks_t*>(callbacks));
}

mirror_stream_buffer_t* mirror_stream_buffer_create_with_sink(mirror_packet_sink_t sink,
                                                              void* opaque) {
    std::unique_ptr<mirror_stream_buffer_s> handler(new (std::nothrow) mirror_stream_buffer_s);
    if (!handler) return nullptr;
    handler->data.reset(new (std::nothrow) unsigned char[MIRROR_STREAM_BUFFER_SIZE]);
    handler->packet.reset(new (std::nothrow) unsigned char[MIRROR_STREAM_BUFFER_SIZE]);
    if (!handler->data || !handler->packet) return nullptr;
    handler->sink = sink;
    handler->opaque = opaque;
    return handler.release();
}

void mirror_stream_buffer_free(mirror_stream_buffer_t* handler) {
    delete handler;
}

int mirror_stream_buffer_feed(mirror_stream_buffer_t* handler, const char* sender_ip,
                              const unsigned char* bytes, int count) {
    if (!handler || !sender_ip) {
        std::printf("AirPlay Handler or Request ip is NULL\n");
        return MIRROR_STREAM_FEED_DROPPED;
    }
    if (handler->broken) return MIRROR_STREAM_FEED_OVERSIZED;
    if (!bytes || count <= 0) return MIRROR_STREAM_FEED_DROPPED;
    // Append what fits, hand out what is complete, and go on with the rest: every packet that
    // fits the buffer comes out, however the reads cut the stream.
    while (count > 0) {
        const int room = MIRROR_STREAM_BUFFER_SIZE - handler->data_length;
        const int take = count < room ? count : room;
        std::memcpy(handler->data.get() + handler->data_length, bytes, static_cast<size_t>(take));
        handler->data_length += take;
        bytes += take;
        count -= take;
        if (!extractPackets(handler, sender_ip)) {
            std::printf(" data_length + bytes_length > DATA_MEMORY_LEN  %d,data_length %d\n", count,
                        handler->data_length);
            handler->broken = true;
            handler->data_length = 0;
            return MIRROR_STREAM_FEED_OVERSIZED;
        }
    }
    return MIRROR_STREAM_FEED_OK;
}
