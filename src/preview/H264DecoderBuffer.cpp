/*
 * Cuts buffers at their start codes and puts a length in front of each unit instead. splitFrames
 * serves both buffer pushes: findNextNalu locates a unit, naluConvertToNaluPacketData rewrites it,
 * and reorganizationNalu delivers it or adds it to bigNaluPacketData_, which outlives the push.
 * pushData reaches the last two steps from its own byte store. nextStartCodeLength decides when a
 * group closes, so it must be set before a unit is converted.
 */
#include "preview/H264DecoderBuffer.h"

#include "core/Logger.h"
#include "preview/DataReader.h"
#include "preview/DataWriter.h"

namespace kavora {

namespace {

bool isStartCode3(const std::uint8_t* p) {
    return p[0] == 0 && p[1] == 0 && p[2] == 1;
}
bool isStartCode4(const std::uint8_t* p) {
    return p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 1;
}

// Whether a start code, after any zero padding, stands at position from and a unit byte follows
// it: then the unit that ended at from is not the last of its buffer.
bool startCodeFollows(const std::uint8_t* data, std::int64_t length, std::int64_t from) {
    std::int64_t q = from;
    while (q < length && data[q] == 0)
        ++q;
    // Zeros that run to the end of the buffer, or a start code with no byte behind it, give false,
    // so the unit before them still closes its group.
    return q - from >= 2 && q < length && data[q] == 1 && q + 1 < length;
}

}  // namespace

H264DecoderBuffer::Found H264DecoderBuffer::findNextNalu(const std::uint8_t* data,
                                                         std::int64_t length, std::int64_t from) {
    Found found;
    std::int64_t i = from;
    for (; i + 3 <= length; ++i) {
        if (isStartCode3(data + i)) {
            found.startCodeLength = 3;
            break;
        }
        if (i + 4 <= length && isStartCode4(data + i)) {
            found.startCodeLength = 4;
            break;
        }
    }
    if (found.startCodeLength == 0) return found;
    found.start = i + found.startCodeLength;
    // The unit ends before the next 00 00 00 or 00 00 01. The buffer's last three bytes end no
    // unit, unless the unit begins there: they are its last bytes.
    for (std::int64_t p = found.start; p + 3 <= length; ++p) {
        if (p > found.start && p > length - 4) break;
        // Stopping at three zeros as well as at 00 00 01 keeps the extra zero of a 4-byte start
        // code out of the unit. In 00 00 00 01 67 AA 00 00 00 01 68 BB the first unit starts at 4
        // and ends at 6, so its length is 2.
        if (data[p] == 0 && data[p + 1] == 0 && data[p + 2] <= 1) {
            found.end = p;
            found.length = p - found.start;
            return found;
        }
    }
    found.end = length;
    found.length = length - found.start;
    found.ranToEnd = true;
    return found;
}

void H264DecoderBuffer::pushFirstFrameData(const std::uint8_t* data, std::int32_t dataLen) {
    spsIndex_ = 0;
    ppsIndex_ = 0;
    if (!data || dataLen <= 0) return;
    // The indices serve the log and the accessors; the split below does not use them. For the
    // twelve bytes 00 00 00 01 67 AA 00 00 00 01 68 BB they become 0 and 6.
    const auto findIndices = [&](int codeLength) {
        if (dataLen <= 4) return;
        int matches = 0;
        for (std::int32_t i = 0; i <= dataLen - 5; ++i) {
            const bool match = codeLength == 4 ? isStartCode4(data + i) : isStartCode3(data + i);
            if (!match) continue;
            (matches++ == 0 ? spsIndex_ : ppsIndex_) = i;
            if (matches == 2) break;
        }
        KVSysLog("sps index = {}, pps index = {}", spsIndex_, ppsIndex_);
    };
    findIndices(4);
    if (spsIndex_ == 0 && ppsIndex_ == 0) findIndices(3);
    // Every unit of the buffer goes out, a third one or one behind a start code of the other
    // length too.
    splitFrames(data, dataLen);
}

void H264DecoderBuffer::pushNotFirstFrameData(const std::uint8_t* data, std::int32_t dataLen) {
    if (!data || dataLen <= 0) return;
    splitFrames(data, dataLen);
}

void H264DecoderBuffer::splitFrames(const std::uint8_t* data, std::int64_t length) {
    std::int64_t from = 0;
    for (;;) {
        const Found found = findNextNalu(data, length, from);
        // Zero covers both a missing start code and one that ends the buffer. Otherwise end lies
        // beyond from, so the loop advances.
        if (found.length <= 0) return;
        H264Nalu nalu;
        nalu.startCodeLength = found.startCodeLength;
        nalu.naluData =
            QByteArray(reinterpret_cast<const char*>(data + found.start - found.startCodeLength),
                       static_cast<qsizetype>(found.startCodeLength + found.length));
        // A marker, not a measured length: a 4-byte start code ahead still gives 3 here, or the
        // units of one picture would go out separately.
        nalu.nextStartCodeLength =
            found.ranToEnd || !startCodeFollows(data, length, found.end) ? 4 : 3;
        reorganizationNalu(naluConvertToNaluPacketData(nalu));
        from = found.end;
    }
}

H264Nalu H264DecoderBuffer::naluConvertToNaluPacketData(const H264Nalu& nalu) {
    H264Nalu packet;
    packet.startCodeLength = nalu.startCodeLength;
    packet.nextStartCodeLength = nalu.nextStartCodeLength;
    const qsizetype unitLength = nalu.naluData.size() - nalu.startCodeLength;
    if (unitLength <= 0) {
        packet.bad = true;
        return packet;
    }
    const auto length = static_cast<std::uint32_t>(unitLength);
    DataWriter writer(packet.naluData);
    // Highest byte first, each cast keeping the low eight bits: the unit 67 AA becomes 00 00 00 02
    // 67 AA, and its type below is 0x67 & 0x1F = 7.
    writer.writeByte(static_cast<std::uint8_t>(length >> 24));
    writer.writeByte(static_cast<std::uint8_t>(length >> 16));
    writer.writeByte(static_cast<std::uint8_t>(length >> 8));
    writer.writeByte(static_cast<std::uint8_t>(length));
    writer.writeBytes(nalu.naluData.constData() + nalu.startCodeLength, length);
    DataReader reader(nalu.naluData);
    reader.setPoz(static_cast<std::uint64_t>(nalu.startCodeLength));
    packet.naluType = reader.readByte().value_or(0) & 0x1F;
    return packet;
}

void H264DecoderBuffer::reorganizationNalu(const H264Nalu& packet) {
    if (packet.bad) return;
    switch (packet.naluType) {
        case 6:
        case 7:
        case 8:
            deliver(packet.naluData, packet.naluType);
            return;
        default:
            bigNaluPacketData_.append(packet.naluData);
            if (packet.nextStartCodeLength == 4) {
                // Taken out of the member before the delegate runs, so a clear() or push made
                // inside the callback cannot touch the bytes being delivered.
                const QByteArray group = std::move(bigNaluPacketData_);
                bigNaluPacketData_ = QByteArray();
                deliver(group, packet.naluType);
            }
    }
}

void H264DecoderBuffer::deliver(const QByteArray& bytes, std::int32_t type) {
    if (delegate_) delegate_->decoderBuffer(this, bytes, type);
}

void H264DecoderBuffer::clear() {
    dataBuffer_ = QByteArray();
    bigNaluPacketData_ = QByteArray();
}

// Cuts only when the collected bytes end in a start code, so it matters how the caller divides its
// data: a start code in mid-chunk stays inside the unit.
void H264DecoderBuffer::pushData(const QByteArray& data) {
    dataBuffer_.append(data);
    if (dataBuffer_.size() <= 3) return;
    int trailing = 0;
    // The longer code is tested first because it also ends in 00 00 01.
    if (dataBuffer_.endsWith(QByteArrayLiteral("\x00\x00\x00\x01")))
        trailing = 4;
    else if (dataBuffer_.endsWith(QByteArrayLiteral("\x00\x00\x01")))
        trailing = 3;
    if (trailing == 0) return;
    const QByteArray unit = dataBuffer_.left(dataBuffer_.size() - trailing);
    if (unit.isEmpty()) return;
    H264Nalu nalu;
    nalu.naluData = unit;
    if (unit.startsWith(QByteArrayLiteral("\x00\x00\x01")))
        nalu.startCodeLength = 3;
    else if (unit.startsWith(QByteArrayLiteral("\x00\x00\x00\x01")))
        nalu.startCodeLength = 4;
    // Four bytes suffice only behind a 3-byte code: 00 00 01 68 holds one unit byte, 00 00 00 01
    // none.
    nalu.bad = unit.size() < 4 || (unit.size() == 4 && nalu.startCodeLength != 3);
    // Here the real length counts: a 3-byte code keeps the group open, a 4-byte one closes it.
    nalu.nextStartCodeLength = trailing;
    // The trailing start code becomes the front of the next unit, even when this one is dropped as
    // bad.
    dataBuffer_ = dataBuffer_.right(trailing);
    if (!nalu.bad) reorganizationNalu(naluConvertToNaluPacketData(nalu));
}

}  // namespace kavora
