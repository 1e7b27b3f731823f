#pragma once
// The reorder buffer of an RTP audio stream: 32 entries, entry i holding the sequence numbers
// congruent to i modulo 32, handed out in sequence order. AAC-ELD payloads (codec kind 2) are
// decoded as they are stored; payloads of other kinds are kept as they arrive. Sequence numbers
// wrap from 65535 to 0 and are compared by their 16-bit difference. Used by one thread.
#include <cstdint>

inline constexpr int RAOP_BUFFER_LENGTH = 32;
inline constexpr int RAOP_BUFFER_SLOT_SIZE = 2048;
inline constexpr int RAOP_PACKET_MAX_LENGTH = 32768;
inline constexpr int RAOP_CODEC_AAC_ELD = 2;

struct raop_buffer_s;
typedef struct raop_buffer_s raop_buffer_t;

// Asked for `count` missing packets from `first`.
typedef void (*raop_resend_cb_t)(void* opaque, unsigned short first, unsigned short count);

// An empty buffer; for kind 2 with an AAC-ELD decoder (whose packets then decode to nothing
// when it cannot be opened). None when memory runs out.
raop_buffer_t* raop_buffer_new(int codec_kind);
void raop_buffer_free(raop_buffer_t* buffer);  // none does nothing

// Stores one RTP packet (12-byte header, then the payload): 1 stored, 0 dropped (late,
// duplicate, or a payload of another kind than 2 longer than a slot), -1 for a length outside
// 12..32768. Without use_seqnum the packet takes the next number due (a stream without them).
int raop_buffer_queue(raop_buffer_t* buffer, const unsigned char* data, int length, int use_seqnum);
// The next packet's audio in sequence order and its length, or none when it is not due yet.
// With no_resend a missing packet is given up at once: its turn yields silence (one decoded
// frame for kind 2, the length of the last packet stored for other kinds). The bytes stay
// valid until the next call on the buffer.
const unsigned char* raop_buffer_next(raop_buffer_t* buffer, int* length, int no_resend);
// Forgets every packet; with next_seqnum in 0..65535 packets before it are late from now on,
// with anything else (-1) the buffer is empty and the next packet starts it anew.
void raop_buffer_flush(raop_buffer_t* buffer, int next_seqnum);
// Asks resend_cb for the packets missing at the head of the buffer.
void raop_buffer_handle_resends(raop_buffer_t* buffer, raop_resend_cb_t resend_cb, void* opaque);
