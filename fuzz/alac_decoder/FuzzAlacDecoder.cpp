// A lossless audio frame as a sender on the network may send it, with the configuration it
// announced. Byte 0 picks the decoder (bits 0-1 the sample size 16, 24, 20 or 32, bit 2 stereo),
// byte 1 the output's room (255: a whole frame), the next 48 bytes are the configuration block
// and the rest is the frame. Buffers have their exact size, so that a read or write beyond them
// is seen.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "streamserver/alac.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2 + ALAC_CONFIG_BLOCK_BYTES) return 0;
    static constexpr int kSampleSizes[] = {16, 24, 20, 32};
    const int sampleSize = kSampleSizes[data[0] & 3];
    const int channels = (data[0] >> 2 & 1) + 1;
    alac_decoder_t* decoder = alac_decoder_new(sampleSize, channels);
    if (!decoder) return 0;
    std::vector<unsigned char> config(data + 2, data + 2 + ALAC_CONFIG_BLOCK_BYTES);
    config[29] = static_cast<unsigned char>(sampleSize);  // so that most inputs configure
    if (alac_decoder_configure(decoder, config.data(), int(config.size())) == 0) {
        const unsigned long long frameSamples =
            (unsigned long long)config[24] << 24 | config[25] << 16 | config[26] << 8 | config[27];
        const int whole = int(frameSamples) * channels * sampleSize / 8;
        const int room = int((long long)whole * data[1] / 255);
        std::vector<unsigned char> frame(data + 2 + ALAC_CONFIG_BLOCK_BYTES, data + size);
        std::vector<unsigned char> output(std::size_t(room) + (room == 0));
        int outputSize = room;
        if (alac_decode_packet(decoder, frame.data(), int(frame.size()), output.data(),
                               &outputSize) == 0 &&
            (outputSize > room || outputSize < 0))
            __builtin_trap();
    }
    alac_decoder_free(decoder);
    return 0;
}
