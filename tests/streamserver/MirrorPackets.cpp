/*
 * Builds mirror-stream packets and payloads for the tests and records the packets handed to
 * video_process_data. That callback gets no context pointer, so a static function writes to one
 * process-wide list guarded by a mutex. Constructing a PacketRecorder empties the list, so only
 * one may be in use at a time.
 */
#include "MirrorPackets.h"

#include "streamserver/mirror_packet_header.h"
#include "support/TestUtil.h"

namespace kavora::test {
namespace {

std::mutex gMutex;
std::vector<ReceivedPacket> gPackets;  // the packets of the recorder that lives now

}  // namespace

std::string mirrorHeader(std::uint16_t type, std::uint32_t announced) {
    mirror_packet_header header;
    // The size is written as given, so a test can announce 0xffffffff bytes without sending them.
    header.payload_size = announced;
    header.type = type;
    header.time_seconds = 12345;
    std::uint8_t bytes[MIRROR_PACKET_HEADER_SIZE];
    mirror_packet_header_write(&header, bytes);
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

std::string mirrorPacket(std::uint16_t type, const std::string& payload) {
    return mirrorHeader(type, static_cast<std::uint32_t>(payload.size())) + payload;
}

std::string patternPayload(size_t length, unsigned seed) {
    std::string payload(length, '\0');
    std::uint32_t state = seed * 2654435761u + 1;
    for (char& c : payload) {
        state = state * 1103515245u + 12345u;
        // Takes the top byte, because the low bits of such a generator repeat after short periods.
        c = static_cast<char>(state >> 24);
    }
    return payload;
}

PacketRecorder::PacketRecorder() {
    std::lock_guard guard(gMutex);
    gPackets.clear();
    callbacks_.video_process_data = &PacketRecorder::record;
}

void PacketRecorder::record(const char* sender, const unsigned char* data, int length, int type) {
    std::lock_guard guard(gMutex);
    gPackets.push_back({sender, std::string(reinterpret_cast<const char*>(data), length), type});
}

std::vector<ReceivedPacket> PacketRecorder::packets() const {
    std::lock_guard guard(gMutex);
    return gPackets;
}

size_t PacketRecorder::count() const {
    std::lock_guard guard(gMutex);
    return gPackets.size();
}

bool PacketRecorder::waitForCount(size_t wanted, int timeoutMs) const {
    return waitUntil([&] { return count() >= wanted; }, timeoutMs);
}

}  // namespace kavora::test
