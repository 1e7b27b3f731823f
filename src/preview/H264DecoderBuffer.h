#pragma once
// Splits H.264 in byte-stream form (units behind 00 00 01 or 00 00 00 01) into the form a
// decoder takes: each unit behind its length as a 4-byte big-endian number. Parameter sets and
// SEI messages (types 7, 8, 6) are handed on one by one; every other unit of one pushed buffer
// joins one group, which stands for one picture and is handed on after the buffer's last unit
// (or a unit that no start code follows). A group whose buffer ended with a parameter set or SEI
// stays pending and goes out with the next push's units.
//
// Each push answers synchronously through the delegate before it returns. No lock: one thread
// pushes at a time, and the delegate runs on it.
#include <QByteArray>
#include <cstdint>

#include "preview/H264Nalu.h"

namespace kavora {

class H264DecoderBuffer;

class H264DecoderBufferDelegate {
public:
    virtual ~H264DecoderBufferDelegate() = default;
    // One packet (types 6, 7, 8) or one group of packets back to back; naluType is the packet's
    // own type, for a group its last unit's. The bytes may be kept.
    virtual void decoderBuffer(H264DecoderBuffer* buffer, const QByteArray& naluPacketData,
                               std::int32_t naluType) = 0;
};

class H264DecoderBuffer {
public:
    H264DecoderBuffer() = default;
    H264DecoderBuffer(const H264DecoderBuffer&) = delete;
    H264DecoderBuffer& operator=(const H264DecoderBuffer&) = delete;

    // Held weakly.
    void setDelegate(H264DecoderBufferDelegate* delegate) { delegate_ = delegate; }

    // One codec-configuration buffer (SPS and PPS, in any number of units and with either start
    // code), split as a frame buffer is.
    void pushFirstFrameData(const std::uint8_t* data, std::int32_t dataLen);
    // One frame buffer. Bytes before the first start code are skipped.
    void pushNotFirstFrameData(const std::uint8_t* data, std::int32_t dataLen);
    // Drops pending bytes and a partly assembled group.
    void clear();
    // The byte-stream variant: bytes are kept until a start code ends them, and everything in
    // front of a trailing start code is one unit.
    void pushData(const QByteArray& data);

    // Where the first and second 4-byte (else 3-byte) start codes of the last configuration
    // buffer stood; 0 for none.
    std::int32_t spsIndex() const { return spsIndex_; }
    std::int32_t ppsIndex() const { return ppsIndex_; }

    struct Found {
        std::int64_t start = 0;  // the unit's first byte, after its start code
        std::int32_t startCodeLength = 0;
        std::int64_t length = 0;  // 0: no more units
        std::int64_t end = 0;     // where the unit ended (the buffer's length when it ran to it)
        bool ranToEnd = false;
    };
    // The next unit at or after position from.
    static Found findNextNalu(const std::uint8_t* data, std::int64_t length, std::int64_t from);

private:
    void splitFrames(const std::uint8_t* data, std::int64_t length);
    static H264Nalu naluConvertToNaluPacketData(const H264Nalu& nalu);
    void reorganizationNalu(const H264Nalu& packet);
    void deliver(const QByteArray& bytes, std::int32_t type);

    QByteArray dataBuffer_;
    QByteArray bigNaluPacketData_;
    std::int32_t spsIndex_ = 0;
    std::int32_t ppsIndex_ = 0;
    H264DecoderBufferDelegate* delegate_ = nullptr;
};

}  // namespace kavora
