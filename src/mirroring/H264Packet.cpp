/*
 * Rewrites length-prefixed H.264 units and parameter sets as Annex-B bytes. Both packetize calls
 * clear and refill the one buffer behind data(), so a packet holds whichever was converted last.
 */
#include "mirroring/H264Packet.h"

#include "core/Logger.h"
#include "platform/VideoEncoder.h"

namespace kavora {

namespace {
constexpr char kStartCode[] = {0, 0, 0, 1};
}

H264Packet::H264Packet(const EncodedSample& sample) {
    packetizeAVC(reinterpret_cast<const std::uint8_t*>(sample.data.constData()),
                 static_cast<std::size_t>(sample.data.size()));
}

void H264Packet::packetizeAVC(const std::uint8_t* bytes, std::size_t length) {
    data_.clear();
    if (!bytes || length == 0) return;
    // The start code is as long as the length field it replaces, so the input size is enough: 00
    // 00 00 02 65 88 becomes 00 00 00 01 65 88.
    data_.reserve(static_cast<qsizetype>(length));
    std::size_t offset = 0;
    // Testing length >= 4 first keeps the unsigned subtraction from wrapping; the loop bound does
    // the same for the check of n.
    while (length >= 4 && offset < length - 4) {
        const std::uint32_t n = (std::uint32_t(bytes[offset]) << 24) |
                                (std::uint32_t(bytes[offset + 1]) << 16) |
                                (std::uint32_t(bytes[offset + 2]) << 8) | bytes[offset + 3];
        if (n > length - offset - 4) break;
        data_.append(kStartCode, 4);
        data_.append(reinterpret_cast<const char*>(bytes + offset + 4), static_cast<qsizetype>(n));
        offset += std::size_t(n) + 4;
    }
    if (offset != length) KVSysLog("bufferoffset ==== {}  totalLen {}", offset, length);
}

void H264Packet::packetizeSPS_PPS(const QByteArray& sps, const QByteArray& pps) {
    data_.clear();
    if (sps.isEmpty() || pps.isEmpty()) return;
    data_.append(kStartCode, 4).append(sps).append(kStartCode, 4).append(pps);
}

}  // namespace kavora
