#pragma once
// One H.264 NAL unit on its way through the stream splitter.
#include <QByteArray>
#include <cstdint>

namespace kavora {

struct H264Nalu {
    // 3 or 4: the start code in front of the unit; 0 when not set.
    std::int32_t startCodeLength = 0;
    // First the start code and the unit; as a packet, the 4-byte big-endian length and the unit.
    QByteArray naluData;
    // nal_unit_type: the low five bits of the unit's header byte (set for packets).
    std::int32_t naluType = 0;
    // 4: the unit ends its group (no start code follows it in the same buffer); 3: another unit
    // follows.
    std::int32_t nextStartCodeLength = 0;
    // Too short to hold a unit; never delivered.
    bool bad = false;
};

}  // namespace kavora
