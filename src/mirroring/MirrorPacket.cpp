/*
 * Stamps mirror packets with a type, a payload length and a send time. Both public builders share
 * writeHeader, one returning the header alone and the other a header with its payload behind it.
 * The caller passes in the tick, normally from mirrorTickMs.
 */
#include "mirroring/MirrorPacket.h"

#include <time.h>

namespace kavora {

// Both parts are cut to whole milliseconds: 12 s and 345678901 ns give 12345.
std::uint64_t mirrorTickMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000 +
           static_cast<std::uint64_t>(now.tv_nsec) / 1000000;
}

namespace {
void writeHeader(std::uint16_t type, std::uint32_t length, std::uint64_t tickMs,
                 std::uint8_t* out) {
    mirror_packet_header header;
    header.payload_size = length;
    header.type = type;
    mirror_packet_send_time(tickMs, &header.time_seconds, &header.time_fraction);
    mirror_packet_header_write(&header, out);
}
}  // namespace

QByteArray mirrorPacketHeader(std::uint16_t type, std::uint32_t payloadLength,
                              std::uint64_t tickMs) {
    QByteArray bytes(MIRROR_PACKET_HEADER_SIZE, '\0');
    writeHeader(type, payloadLength, tickMs, reinterpret_cast<std::uint8_t*>(bytes.data()));
    return bytes;
}

QByteArray mirrorPacket(std::uint16_t type, const QByteArray& payload, std::uint64_t tickMs) {
    QByteArray bytes(MIRROR_PACKET_HEADER_SIZE + payload.size(), Qt::Uninitialized);
    writeHeader(type, static_cast<std::uint32_t>(payload.size()), tickMs,
                reinterpret_cast<std::uint8_t*>(bytes.data()));
    // The payload starts right behind the header, so 1000 payload bytes make a buffer of 1128.
    std::copy(payload.cbegin(), payload.cend(), bytes.begin() + MIRROR_PACKET_HEADER_SIZE);
    return bytes;
}

}  // namespace kavora
