// A mirror connection's bytes in reads whose size the input chooses (its last byte): the packets
// that come out must be the same whatever the reads, each within the announced payload, and
// once a header announces more than the buffer holds every later read is refused.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "streamserver/mirror_packet_header.h"
#include "streamserver/mirror_stream_buffer.h"

namespace {

std::vector<std::string>* gPackets = nullptr;

void record(const char* sender, const unsigned char* data, int length, int type) {
    if (!sender || length <= 0 || length > MIRROR_STREAM_BUFFER_SIZE) __builtin_trap();
    (void)type;
    gPackets->emplace_back(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
}

std::vector<std::string> run(const std::uint8_t* data, size_t size, size_t readSize, bool* broken) {
    std::vector<std::string> packets;
    gPackets = &packets;
    raop_callbacks_t callbacks{};
    callbacks.video_process_data = record;
    mirror_stream_buffer_t* handler = mirror_stream_buffer_create(&callbacks);
    *broken = false;
    for (size_t at = 0; at < size; at += readSize) {
        const size_t count = size - at < readSize ? size - at : readSize;
        const int fed =
            mirror_stream_buffer_feed(handler, "127.0.0.1", data + at, static_cast<int>(count));
        if (*broken && fed != MIRROR_STREAM_FEED_OVERSIZED) __builtin_trap();
        if (fed == MIRROR_STREAM_FEED_OVERSIZED)
            *broken = true;
        else if (fed != MIRROR_STREAM_FEED_OK)
            __builtin_trap();
    }
    mirror_stream_buffer_free(handler);
    gPackets = nullptr;
    return packets;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const size_t readSize = static_cast<size_t>(data[size - 1]) * 7 + 1;
    bool brokenInReads = false, brokenWhole = false;
    const auto inReads = run(data, size - 1, readSize, &brokenInReads);
    const auto whole = run(data, size - 1, size - 1, &brokenWhole);
    if (brokenInReads != brokenWhole || inReads != whole) __builtin_trap();
    return 0;
}
