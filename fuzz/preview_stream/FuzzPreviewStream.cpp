// The receiver's screen stream as the splitter takes it: the input is cut into buffers at each
// 0xFF 0xFE pair, and a buffer's first byte says whether it is a configuration (even) or a frame.
// Every delivery must be whole packets: 4-byte lengths that exactly cover the bytes delivered,
// no empty unit, parameter sets and SEI alone, a group typed by its last unit.
#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "preview/H264DecoderBuffer.h"

namespace {

struct Checker : kavora::H264DecoderBufferDelegate {
    void decoderBuffer(kavora::H264DecoderBuffer*, const QByteArray& data,
                       std::int32_t type) override {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.constData());
        qsizetype at = 0;
        int units = 0;
        int lastType = -1;
        while (at < data.size()) {
            if (data.size() - at < 5) __builtin_trap();
            const std::uint32_t length = std::uint32_t(bytes[at]) << 24 |
                                         std::uint32_t(bytes[at + 1]) << 16 |
                                         std::uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
            if (length == 0 || length > std::uint64_t(data.size() - at - 4)) __builtin_trap();
            lastType = bytes[at + 4] & 0x1F;
            at += 4 + qsizetype(length);
            ++units;
        }
        if (units == 0 || lastType != type) __builtin_trap();
        if ((type == 6 || type == 7 || type == 8) && units != 1) __builtin_trap();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Checker checker;
    kavora::H264DecoderBuffer splitter;
    splitter.setDelegate(&checker);
    std::size_t start = 0;
    for (std::size_t i = 0; i <= size; ++i) {
        const bool cut = i == size || (i + 1 < size && data[i] == 0xFF && data[i + 1] == 0xFE);
        if (!cut) continue;
        if (i > start) {
            const std::uint8_t* buffer = data + start + 1;
            const auto length = static_cast<std::int32_t>(i - start - 1);
            if (data[start] % 2 == 0)
                splitter.pushFirstFrameData(buffer, length);
            else
                splitter.pushNotFirstFrameData(buffer, length);
        }
        start = i + 2;
        ++i;
    }
    splitter.pushData(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    return 0;
}
