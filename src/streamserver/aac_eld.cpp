#include "streamserver/aac_eld.h"

#include <fdk-aac/aacdecoder_lib.h>

#include <cstdio>

namespace {

constexpr unsigned char kAudioSpecificConfig[] = {0xF8, 0xE8, 0x50, 0x00};

}  // namespace

void* aac_eld_open() {
    HANDLE_AACDECODER decoder = aacDecoder_Open(TT_MP4_RAW, 1);
    if (!decoder) {
        std::printf("aacDecoder open faild!\n");
        return nullptr;
    }
    UCHAR config[sizeof kAudioSpecificConfig];
    for (size_t i = 0; i < sizeof config; ++i)
        config[i] = kAudioSpecificConfig[i];
    UCHAR* configs[] = {config};
    const UINT lengths[] = {sizeof config};
    if (aacDecoder_ConfigRaw(decoder, configs, lengths) != AAC_DEC_OK) {
        std::printf("Unable to set configRaw\n");
        aacDecoder_Close(decoder);
        return nullptr;
    }
    const CStreamInfo* info = aacDecoder_GetStreamInfo(decoder);
    if (!info) {
        std::printf("aacDecoder_GetStreamInfo failed!\n");
        aacDecoder_Close(decoder);
        return nullptr;
    }
    std::printf(
        "stream info: channel = %d\tsample_rate = %d\tframe_size = %d\taot = %d\tbitrate = %d\n",
        info->channelConfig, info->aacSampleRate, info->aacSamplesPerFrame, info->aot,
        info->bitRate);
    return decoder;
}

int aac_eld_decode(void* handle, const unsigned char* input, int input_length, unsigned char* out,
                   int capacity, int* out_length) {
    *out_length = 0;
    if (!handle || !input || input_length <= 0 || capacity < AAC_ELD_FRAME_BYTES) return 0;
    auto* decoder = static_cast<HANDLE_AACDECODER>(handle);
    UCHAR* buffers[] = {const_cast<UCHAR*>(input)};
    const UINT sizes[] = {static_cast<UINT>(input_length)};
    UINT valid = sizes[0];
    const AAC_DECODER_ERROR fill = aacDecoder_Fill(decoder, buffers, sizes, &valid);
    if (fill != AAC_DEC_OK) {
        std::printf("Fill failed: %x\n", fill);
        return 0;
    }
    const AAC_DECODER_ERROR decoded = aacDecoder_DecodeFrame(
        decoder, reinterpret_cast<INT_PCM*>(out), capacity / static_cast<int>(sizeof(INT_PCM)), 0);
    if (decoded != AAC_DEC_OK) {
        if (decoded == AAC_DEC_NOT_ENOUGH_BITS) std::printf("not enough\n");
        std::printf("aacDecoder_DecodeFrame : 0x%x\n", decoded);
        return 0;
    }
    const CStreamInfo* info = aacDecoder_GetStreamInfo(decoder);
    const int bytes = info ? info->frameSize * info->numChannels * static_cast<int>(sizeof(INT_PCM))
                           : AAC_ELD_FRAME_BYTES;
    *out_length = bytes <= capacity ? bytes : capacity;
    return input_length - static_cast<int>(valid);
}

void aac_eld_close(void* handle) {
    if (handle) aacDecoder_Close(static_cast<HANDLE_AACDECODER>(handle));
}
