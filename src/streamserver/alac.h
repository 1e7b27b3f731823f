#pragma once
// A decoder of lossless audio frames ("alac"): the Rice-coded prediction errors of an adaptive
// FIR predictor, per channel, with stereo decorrelation, to interleaved little-endian PCM.
//
// Frames come from the network, so every read is bounded by the frame's length and every write
// by the output's size; a frame that is truncated, claims more samples than configured, or uses
// a prediction type or sample size this decoder does not handle is refused whole. Decodes 16-
// and 24-bit mono and stereo. One thread per decoder.
#include <cstdint>

struct alac_decoder;
typedef struct alac_decoder alac_decoder_t;

// Bytes of the configuration block alac_decoder_configure reads: 24 bytes of the atoms around
// it (not read), then the codec's own configuration.
enum { ALAC_CONFIG_BLOCK_BYTES = 48 };
// The largest frame accepted, in samples per channel.
enum { ALAC_MAX_FRAME_SAMPLES = 65536 };

// A decoder for 16, 20, 24 or 32 bits per sample and 1 or 2 channels; null for others or when
// memory runs out. It decodes nothing until configured.
alac_decoder_t* alac_decoder_new(int sample_size, int channels);
// Reads the configuration block (big-endian fields from byte 24: samples per frame, a reserved
// byte, sample size, Rice history multiplier, initial history and k modifier, a reserved byte,
// a 16-bit value, the largest coded frame, the average bit rate and the sample rate) and makes
// the work buffers. 0 when done; -1, leaving the decoder unconfigured, for a block shorter than
// ALAC_CONFIG_BLOCK_BYTES, a frame size of 0 or above ALAC_MAX_FRAME_SAMPLES, a sample size that
// is not the decoder's, a k modifier above 31, or no memory.
int alac_decoder_configure(alac_decoder_t* decoder, const unsigned char* config, int length);
// Frees the decoder and its buffers; nothing for null.
void alac_decoder_free(alac_decoder_t* decoder);

// Decodes one frame of `length` bytes into `output`, which holds *output_size bytes. On success
// returns 0 and sets *output_size to samples × channels × bytes per sample; on failure returns
// -1 and sets it to 0, and the output's contents are unspecified.
int alac_decode_packet(alac_decoder_t* decoder, const unsigned char* frame, int length,
                       unsigned char* output, int* output_size);
