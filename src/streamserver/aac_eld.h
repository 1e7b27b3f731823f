#pragma once
// AAC-ELD decoding of the audio a receiver sends (44100 Hz, 2 channels, 480 samples a frame),
// over fdk-aac, as the decoder hooks of the reorder buffer.

// One decoded frame: 480 stereo samples of 16 bits.
inline constexpr int AAC_ELD_FRAME_BYTES = 1920;

struct audio_decoder {
    void* handle;  // none when the decoder could not be opened
    void* (*open)();
    // Decodes one packet into out (capacity bytes); *out_length is the PCM's length, 0 on failure.
    // Returns the input bytes consumed (0 on failure).
    int (*decode)(void* handle, const unsigned char* input, int input_length, unsigned char* out,
                  int capacity, int* out_length);
    void (*close)(void* handle);
    int codec_kind;
};

// An fdk-aac decoder for raw transport configured with the AudioSpecificConfig F8 E8 50 00;
// none when it cannot be opened or configured.
void* aac_eld_open();
int aac_eld_decode(void* handle, const unsigned char* input, int input_length, unsigned char* out,
                   int capacity, int* out_length);
void aac_eld_close(void* handle);  // none does nothing
