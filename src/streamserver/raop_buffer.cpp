#include "streamserver/raop_buffer.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "streamserver/aac_eld.h"
#include "streamserver/contract.h"

namespace {

struct raop_buffer_entry_s {
    int available = 0;
    unsigned char flags = 0;
    unsigned char type = 0;
    unsigned short seqnum = 0;
    uint32_t timestamp = 0;
    uint32_t ssrc = 0;
    int audio_buffer_size = 0;
    int audio_buffer_len = 0;
    unsigned char* audio_buffer = nullptr;
};

// a - b as a signed 16-bit number: negative when a comes before b.
int seqnum_cmp(unsigned short a, unsigned short b) {
    return static_cast<int16_t>(static_cast<uint16_t>(a - b));
}

uint32_t read32(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

}  // namespace

struct raop_buffer_s {
    std::unique_ptr<audio_decoder> decoder;
    int is_empty = 1;
    unsigned short first_seqnum = 0;
    unsigned short last_seqnum = 0;
    raop_buffer_entry_s entries[RAOP_BUFFER_LENGTH];
    int buffer_size = RAOP_BUFFER_LENGTH * RAOP_BUFFER_SLOT_SIZE;
    std::unique_ptr<unsigned char[]> buffer;
    int silence_length = 0;  // what a missing packet's turn yields
};

raop_buffer_t* raop_buffer_new(int codec_kind) {
    std::unique_ptr<raop_buffer_s> buffer(new (std::nothrow) raop_buffer_s);
    if (!buffer) return nullptr;
    buffer->buffer.reset(new (std::nothrow) unsigned char[buffer->buffer_size]());
    if (!buffer->buffer) return nullptr;
    for (int i = 0; i < RAOP_BUFFER_LENGTH; ++i) {
        buffer->entries[i].audio_buffer_size = RAOP_BUFFER_SLOT_SIZE;
        buffer->entries[i].audio_buffer = buffer->buffer.get() + i * RAOP_BUFFER_SLOT_SIZE;
    }
    if (codec_kind == RAOP_CODEC_AAC_ELD) {
        buffer->decoder.reset(new (std::nothrow) audio_decoder{
            nullptr, aac_eld_open, aac_eld_decode, aac_eld_close, RAOP_CODEC_AAC_ELD});
        if (!buffer->decoder) return nullptr;
        buffer->decoder->handle = buffer->decoder->open();
        buffer->silence_length = AAC_ELD_FRAME_BYTES;
    }
    return buffer.release();
}

void raop_buffer_free(raop_buffer_t* buffer) {
    if (!buffer) return;
    if (buffer->decoder) buffer->decoder->close(buffer->decoder->handle);
    delete buffer;
}

int raop_buffer_queue(raop_buffer_t* buffer, const unsigned char* data, int length,
                      int use_seqnum) {
    STREAMSERVER_REQUIRE(buffer && data);
    if (length < 12 || length > RAOP_PACKET_MAX_LENGTH) return -1;
    const unsigned short seqnum =
        use_seqnum ? static_cast<unsigned short>((data[2] << 8) | data[3]) : buffer->first_seqnum;
    if (!buffer->is_empty && seqnum_cmp(seqnum, buffer->first_seqnum) < 0) return 0;
    const int payload_length = length - 12;
    if (!buffer->decoder && payload_length > RAOP_BUFFER_SLOT_SIZE) {
        std::printf("raop_buffer: a payload of %d bytes does not fit a slot, dropped\n",
                    payload_length);
        return 0;
    }
    if (seqnum_cmp(seqnum, buffer->first_seqnum) >= RAOP_BUFFER_LENGTH)
        raop_buffer_flush(buffer, seqnum);

    raop_buffer_entry_s& entry = buffer->entries[seqnum % RAOP_BUFFER_LENGTH];
    if (entry.available && entry.seqnum == seqnum) return 0;
    entry.flags = data[0];
    entry.type = data[1];
    entry.seqnum = seqnum;
    entry.timestamp = read32(data + 4);
    entry.ssrc = read32(data + 8);
    entry.available = 1;
    if (buffer->decoder) {
        entry.audio_buffer_len = 0;
        if (buffer->decoder->handle)
            buffer->decoder->decode(buffer->decoder->handle, data + 12, payload_length,
                                    entry.audio_buffer, entry.audio_buffer_size,
                                    &entry.audio_buffer_len);
    } else {
        std::memcpy(entry.audio_buffer, data + 12, static_cast<size_t>(payload_length));
        entry.audio_buffer_len = payload_length;
        buffer->silence_length = payload_length;
    }

    if (buffer->is_empty) {
        buffer->first_seqnum = seqnum;
        buffer->last_seqnum = seqnum;
        buffer->is_empty = 0;
    }
    if (seqnum_cmp(seqnum, buffer->last_seqnum) > 0) buffer->last_seqnum = seqnum;
    return 1;
}

const unsigned char* raop_buffer_next(raop_buffer_t* buffer, int* length, int no_resend) {
    STREAMSERVER_REQUIRE(buffer && length);
    if (buffer->is_empty) return nullptr;
    const unsigned short span =
        static_cast<unsigned short>(buffer->last_seqnum - buffer->first_seqnum);
    if (span >= 32767) return nullptr;
    raop_buffer_entry_s& entry = buffer->entries[buffer->first_seqnum % RAOP_BUFFER_LENGTH];
    const bool present = entry.available && entry.seqnum == buffer->first_seqnum;
    if (!no_resend && !present && span + 1 < RAOP_BUFFER_LENGTH) return nullptr;
    ++buffer->first_seqnum;
    if (present) {
        entry.available = 0;
        *length = entry.audio_buffer_len;
        entry.audio_buffer_len = 0;
        return entry.audio_buffer;
    }
    entry.available = 0;
    std::memset(entry.audio_buffer, 0, static_cast<size_t>(entry.audio_buffer_size));
    *length = buffer->silence_length;
    return entry.audio_buffer;
}

void raop_buffer_flush(raop_buffer_t* buffer, int next_seqnum) {
    STREAMSERVER_REQUIRE(buffer);
    for (raop_buffer_entry_s& entry : buffer->entries) {
        entry.available = 0;
        entry.audio_buffer_len = 0;
    }
    if (next_seqnum >= 0 && next_seqnum <= 0xffff) {
        buffer->first_seqnum = static_cast<unsigned short>(next_seqnum);
        buffer->last_seqnum = static_cast<unsigned short>(next_seqnum - 1);
    } else {
        buffer->is_empty = 1;
    }
}

void raop_buffer_handle_resends(raop_buffer_t* buffer, raop_resend_cb_t resend_cb, void* opaque) {
    STREAMSERVER_REQUIRE(buffer && resend_cb);
    if (buffer->is_empty || seqnum_cmp(buffer->first_seqnum, buffer->last_seqnum) >= 0) return;
    unsigned short seqnum = buffer->first_seqnum;
    while (seqnum_cmp(seqnum, buffer->last_seqnum) < 0) {
        const raop_buffer_entry_s& entry = buffer->entries[seqnum % RAOP_BUFFER_LENGTH];
        if (entry.available && entry.seqnum == seqnum) break;
        ++seqnum;
    }
    if (seqnum != buffer->first_seqnum)
        resend_cb(opaque, buffer->first_seqnum,
                  static_cast<unsigned short>(seqnum - buffer->first_seqnum));
}
