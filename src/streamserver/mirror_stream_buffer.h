#pragma once
// Cuts one mirror connection's byte stream into packets behind their 128-byte header and hands
// each complete packet to the callback record's video_process_data, in order, during the feed
// that completes it. The packet bytes are valid during that call only.
#include "streamserver/raop_callbacks.h"

// A packet's header and payload together must fit this; a header announcing more ends the
// connection.
inline constexpr int MIRROR_STREAM_BUFFER_SIZE = 2097152;

struct mirror_stream_buffer_s;
typedef struct mirror_stream_buffer_s mirror_stream_buffer_t;

enum {
    MIRROR_STREAM_FEED_OK = 0,
    MIRROR_STREAM_FEED_DROPPED = -1,    // no handler, no address or no bytes: nothing taken
    MIRROR_STREAM_FEED_OVERSIZED = -2,  // a header announced more than the buffer holds
};

// Where complete packets go when not to a callback record.
typedef void (*mirror_packet_sink_t)(void* opaque, const char* sender_ip, const unsigned char* data,
                                     int length, int type);

// Both buffers are allocated here, once; none when memory runs out. The record must outlive it.
mirror_stream_buffer_t* mirror_stream_buffer_create(const raop_callbacks_t* callbacks);
// The same handing packets to sink(opaque, ...) instead.
mirror_stream_buffer_t* mirror_stream_buffer_create_with_sink(mirror_packet_sink_t sink,
                                                              void* opaque);
void mirror_stream_buffer_free(mirror_stream_buffer_t* handler);  // none does nothing

// Takes count bytes of the stream from sender_ip. After MIRROR_STREAM_FEED_OVERSIZED the stream
// cannot be followed any more: the caller closes the connection, and later feeds are refused
// the same way.
int mirror_stream_buffer_feed(mirror_stream_buffer_t* handler, const char* sender_ip,
                              const unsigned char* bytes, int count);
