#pragma once
// The 128-byte header in front of every packet of the mirror stream, shared by the sender that
// writes the stream and the server that receives one. All numbers are little-endian on the wire.
// Plain C++: the stream server depends on nothing else of the application.
#include <cstddef>
#include <cstdint>

inline constexpr std::uint16_t MIRROR_PACKET_SCREEN_CONFIG = 0x0100;
inline constexpr std::uint16_t MIRROR_PACKET_SCREEN_FRAME = 0x0101;
inline constexpr std::uint16_t MIRROR_PACKET_SCREEN_FRAME_SCRAMBLED = 0x0103;
inline constexpr std::uint16_t MIRROR_PACKET_CAMERA_CONFIG = 0x0200;
inline constexpr std::uint16_t MIRROR_PACKET_CAMERA_FRAME = 0x0201;

inline constexpr std::size_t MIRROR_PACKET_HEADER_SIZE = 128;

struct mirror_packet_header {
    std::uint32_t payload_size = 0;  // bytes after the header
    std::uint16_t type = 0;
    std::uint16_t reserved = 0;
    std::uint32_t time_fraction = 0;  // fraction of the send time's second, units of 2^-32 s
    std::uint32_t time_seconds = 0;   // whole seconds of the send time
};

// The send time of a clock reading in milliseconds: whole seconds (low 32 bits) and the
// fraction of the second in units of 2^-32 s, so 500 ms give 0x80000000 and 1 ms 4294967.
inline void mirror_packet_send_time(std::uint64_t ms, std::uint32_t* seconds,
                                    std::uint32_t* fraction) {
    *seconds = static_cast<std::uint32_t>(ms / 1000);
    *fraction = static_cast<std::uint32_t>(static_cast<double>((ms % 1000) * 1000) * 4294967296.0 *
                                           0.000001);
}

inline void mirror_packet_header_write(const mirror_packet_header* header,
                                       std::uint8_t out[MIRROR_PACKET_HEADER_SIZE]) {
    auto put32 = [out](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    for (std::size_t i = 0; i < MIRROR_PACKET_HEADER_SIZE; ++i)
        out[i] = 0;
    put32(0, header->payload_size);
    out[4] = static_cast<std::uint8_t>(header->type);
    out[5] = static_cast<std::uint8_t>(header->type >> 8);
    out[6] = static_cast<std::uint8_t>(header->reserved);
    out[7] = static_cast<std::uint8_t>(header->reserved >> 8);
    put32(8, header->time_fraction);
    put32(12, header->time_seconds);
}

inline mirror_packet_header mirror_packet_header_read(
    const std::uint8_t in[MIRROR_PACKET_HEADER_SIZE]) {
    auto get32 = [in](std::size_t at) {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | in[at + i];
        return v;
    };
    mirror_packet_header header;
    header.payload_size = get32(0);
    header.type = static_cast<std::uint16_t>(in[4] | (in[5] << 8));
    header.reserved = static_cast<std::uint16_t>(in[6] | (in[7] << 8));
    header.time_fraction = get32(8);
    header.time_seconds = get32(12);
    return header;
}
