/*
 * Decodes one compressed audio frame at a time. A decoder must be created and then configured,
 * which sizes its per-channel work buffers, before alac_decode_packet accepts a frame. That
 * function points the decoder's bit reader at the frame, reads the headers, and for each channel
 * turns Rice codes into prediction errors and those into samples; a verbatim frame skips both
 * steps. A last loop undoes the stereo mixing, appends low bits that were stored apart and writes
 * the bytes. The buffers are refilled for each frame, so no audio carries over from one to the
 * next.
 */
#include "streamserver/alac.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Reads a frame most significant bit first; reading past its end leaves the reader failed (and
// every later read yields 0), so callers check once after a run of reads.
struct BitReader {
    const unsigned char* data;
    uint64_t bits;  // the frame's length in bits
    uint64_t position = 0;
    bool failed = false;

    // Takes 0 to 32 bits. Position never passes bits while the reader has not failed, so the
    // subtraction in the bounds check cannot wrap. A read that does not fit consumes nothing.
    uint32_t read(int count) {
        if (count == 0) return 0;
        if (failed || bits - position < uint64_t(count)) {
            failed = true;
            return 0;
        }
        uint32_t value = 0;
        for (int i = 0; i < count; ++i, ++position)
            value = value << 1 | ((data[position >> 3] >> (7 - (position & 7))) & 1u);
        return value;
    }
    void skip(int count) { read(count); }
    void giveBack() { --position; }
};

// Moves the value's own sign bit up to bit 31 and shifts back arithmetically: 0x1FFFF at 17 bits
// moves by 15 and returns as -1. The width must be 1 to 32.
int32_t signExtend(uint32_t value, int bits) {
    const int unused = 32 - bits;
    return static_cast<int32_t>(value << unused) >> unused;
}

int leadingZeros(uint32_t v) {
    return v == 0 ? 32 : __builtin_clz(v);
}

}  // namespace

struct alac_decoder {
    BitReader input{nullptr, 0};

    int sample_size;
    int channels;
    int bytes_per_sample;  // of one sample frame: all its channels

    // Work buffers for one frame, indexed by channel, each max_samples_per_frame long; a frame's
    // sample count is checked against that length before they are filled.
    std::vector<int32_t> predict_error[2];
    std::vector<int32_t> output_samples[2];
    std::vector<int32_t> uncompressed_low_bits[2];

    bool configured = false;
    uint32_t max_samples_per_frame = 0;
    uint8_t reserved1 = 0;
    uint8_t config_sample_size = 0;
    uint8_t rice_history_mult = 0;
    uint8_t rice_initial_history = 0;
    uint8_t rice_kmodifier = 0;
    uint8_t reserved2 = 0;
    uint16_t max_run = 0;
    uint32_t max_frame_bytes = 0;
    uint32_t avg_bitrate = 0;
    uint32_t sample_rate = 0;
};

namespace {

uint32_t bigEndian32(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

bool alac_decoder_alloc(alac_decoder* d) {
    try {
        for (int ch = 0; ch < 2; ++ch) {
            d->predict_error[ch].assign(d->max_samples_per_frame, 0);
            d->output_samples[ch].assign(d->max_samples_per_frame, 0);
            d->uncompressed_low_bits[ch].assign(d->max_samples_per_frame, 0);
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// One Rice-coded value of at most `width` bits. A unary prefix of up to 8 one-bits ended by a
// zero, then k bits of remainder, of which the last is given back when the remainder is 0; nine
// one-bits escape to the value written out at full width.
uint32_t alac_rice_value(BitReader& in, int k, int width, uint32_t kmask) {
    uint32_t prefix = 0;
    while (prefix < 9 && in.read(1) == 1)
        ++prefix;
    if (prefix >= 9) return in.read(width);
    if (k <= 1) return prefix;
    // With k = 3 and a mask that keeps all three bits, the bits 110 101 give prefix 2 and
    // remainder 5, so 2 * 7 + 4 = 18. The bits 110 00 already mean 14: the third remainder bit
    // belongs to the next code.
    const uint32_t extra = in.read(k);
    uint32_t value = prefix * (((1u << k) - 1) & kmask);
    if (extra > 1) {
        value += extra - 1;
    } else {
        in.giveBack();
    }
    return value;
}

// The prediction errors of one channel. False on a truncated frame or a run of zeros longer
// than the samples left.
bool alac_rice_block(BitReader& in, int32_t* errors, uint32_t count, int width,
                     uint32_t initialHistory, uint32_t kmodifier, uint32_t historyMultiplier,
                     uint32_t kmask) {
    uint32_t history = initialHistory;
    uint32_t signModifier = 0;
    for (uint32_t i = 0; i < count; ++i) {
        // History runs at about 512 times the recent average value, so history >> 9 recovers that
        // average and its bit length sets k. A history of 2560 gives 5 + 3 = 8 and so k = 3, if
        // the modifier permits it.
        const int k = std::min(31 - leadingZeros((history >> 9) + 3), static_cast<int>(kmodifier));
        // The value after a run of zeros is taken to be non-zero and is stored one lower;
        // signModifier adds the 1 back, once.
        const uint32_t value = alac_rice_value(in, k, width, kmask) + signModifier;
        signModifier = 0;
        // Even values are positive and odd ones negative: 0, 1, 2, 3, 4 become 0, -1, 1, -2, 2.
        const int32_t magnitude = static_cast<int32_t>((uint64_t(value) + 1) >> 1);
        errors[i] = (value & 1) ? -magnitude : magnitude;

        if (value > 0xffff) {
            history = 0xffff;
        } else {
            // A decaying average: history 512, multiplier 40 and value 3 give 512 + 120 - 40 =
            // 592.
            history =
                static_cast<uint32_t>(uint64_t(history) + uint64_t(value) * historyMultiplier -
                                      ((uint64_t(history) * historyMultiplier) >> 9));
        }

        // A low history means errors near zero, so the length of a run of zeros follows, possibly
        // 0. After the last sample there is none, and reading one would consume bits of the next
        // channel.
        if (history < 128 && i + 1 < count) {
            // Lies between 2 and 8: an empty history gives 32 + 0 - 24 = 8, and 100 gives 25 + 1 -
            // 24 = 2.
            const int runK = leadingZeros(history) + static_cast<int>((history + 16) >> 6) - 24;
            const uint32_t run = alac_rice_value(in, runK, 16, kmask);
            // Checked before the fill, since the run length comes from the frame and could
            // otherwise reach beyond errors.
            if (run > count - i - 1) return false;
            std::fill(errors + i + 1, errors + i + 1 + run, 0);
            i += run;
            if (run <= 0xffff) signModifier = 1;
            history = 0;
        }
        if (in.failed) return false;
    }
    return true;
}

// Rebuilds one channel's samples from its errors: the adaptive FIR predictor, whose coefficients
// move towards whatever shrinks the error after every sample.
void alac_fir_predict(const int32_t* errors, int32_t* out, uint32_t count, int width,
                      int16_t* coefficientsIn, int order, int quantisation) {
    if (count == 0) return;
    out[0] = errors[0];
    if (order == 0) {
        std::copy(errors, errors + count, out);
        return;
    }
    if (order == 31) {
        for (uint32_t i = 1; i < count; ++i)
            out[i] = signExtend(uint32_t(out[i - 1]) + uint32_t(errors[i]), width);
        return;
    }
    // The predictor needs order + 1 earlier samples, so the first ones are plain differences. With
    // order 4, samples 1 to 4 are made here and the main loop starts at 5 with sample 0 as its
    // base.
    const uint32_t warmUp = std::min<uint32_t>(uint32_t(order) + 1, count);
    for (uint32_t i = 1; i < warmUp; ++i)
        out[i] = signExtend(uint32_t(out[i - 1]) + uint32_t(errors[i]), width);

    int32_t c[32];
    for (int j = 0; j < order; ++j)
        c[j] = coefficientsIn[j];
    const int64_t rounding = quantisation > 0 ? int64_t(1) << (quantisation - 1) : 0;
    for (uint32_t i = uint32_t(order) + 1; i < count; ++i) {
        // The oldest sample of the window is the base, and the coefficients weigh how far the
        // newer ones lie from it, newest first. With order 2, quantisation 4, coefficients 32 and
        // -16, samples 10, 12, 14 and error 1: 32 * 4 - 16 * 2 = 96, (96 + 8) >> 4 = 6, and 6 + 10
        // + 1 = 17.
        const int32_t base = out[i - 1 - uint32_t(order)];
        int64_t sum = 0;
        for (int j = 0; j < order; ++j)
            sum += int64_t(c[j]) * (int64_t(out[i - 1 - uint32_t(j)]) - base);
        const int64_t predicted = ((sum + rounding) >> quantisation) + base + errors[i];
        out[i] = signExtend(static_cast<uint32_t>(predicted), width);

        int64_t error = errors[i];
        const int errorSign = (error > 0) - (error < 0);
        // Moves coefficients by one unit at most, from the oldest sample to the newest, and
        // deducts from the error what each move accounts for. It stops once the rest reaches zero
        // or changes sign. The encoder makes the same moves, so a change here would put the
        // following samples out of step.
        for (int step = 1; step <= order && error * errorSign > 0; ++step) {
            const int j = order - step;
            int64_t difference = int64_t(base) - out[i - 1 - uint32_t(j)];
            const int sign = int((difference > 0) - (difference < 0)) * errorSign;
            c[j] -= sign;
            difference *= sign;
            error -= (difference >> quantisation) * step;
        }
    }
}

void writeSample(unsigned char*& out, int32_t value, int sampleSize) {
    const auto v = static_cast<uint32_t>(value);
    *out++ = static_cast<unsigned char>(v);
    *out++ = static_cast<unsigned char>(v >> 8);
    if (sampleSize == 24) *out++ = static_cast<unsigned char>(v >> 16);
}

struct ChannelHeader {
    uint32_t predictionType, quantisation, riceModifier, order;
    int16_t coefficients[32];
};

int refuse(int* outputSize) {
    *outputSize = 0;
    return -1;
}

}  // namespace

alac_decoder_t* alac_decoder_new(int sample_size, int channels) {
    const bool sizeKnown =
        sample_size == 16 || sample_size == 20 || sample_size == 24 || sample_size == 32;
    if (!sizeKnown || channels < 1 || channels > 2) return nullptr;
    auto* d = new (std::nothrow) alac_decoder();
    if (!d) return nullptr;
    d->sample_size = sample_size;
    d->channels = channels;
    d->bytes_per_sample = channels * sample_size / 8;
    return d;
}

int alac_decoder_configure(alac_decoder_t* d, const unsigned char* config, int length) {
    if (!d || !config || length < ALAC_CONFIG_BLOCK_BYTES) return -1;
    // Cleared first, so a failure part-way leaves a decoder that refuses frames instead of one
    // with mixed settings.
    d->configured = false;
    const unsigned char* p = config + 24;
    const uint32_t maxSamples = bigEndian32(p);
    if (maxSamples == 0 || maxSamples > ALAC_MAX_FRAME_SAMPLES) return -1;
    if (p[5] != d->sample_size || p[8] > 31) return -1;
    d->max_samples_per_frame = maxSamples;
    d->reserved1 = p[4];
    d->config_sample_size = p[5];
    d->rice_history_mult = p[6];
    d->rice_initial_history = p[7];
    d->rice_kmodifier = p[8];
    d->reserved2 = p[9];
    d->max_run = static_cast<uint16_t>(p[10] << 8 | p[11]);
    d->max_frame_bytes = bigEndian32(p + 12);
    d->avg_bitrate = bigEndian32(p + 16);
    d->sample_rate = bigEndian32(p + 20);
    if (!alac_decoder_alloc(d)) return -1;
    d->configured = true;
    return 0;
}

void alac_decoder_free(alac_decoder_t* d) {
    delete d;
}

int alac_decode_packet(alac_decoder_t* d, const unsigned char* frame, int length,
                       unsigned char* output, int* output_size) {
    if (!output_size) return -1;
    if (!d || !d->configured || !frame || length < 0 || !output || *output_size < 0)
        return refuse(output_size);
    BitReader& in = d->input;
    in = BitReader{frame, uint64_t(length) * 8};

    const int channels = static_cast<int>(in.read(3)) + 1;
    in.skip(4 + 12);
    const bool hasSampleCount = in.read(1);
    const int lowBytes = static_cast<int>(in.read(2));
    const bool verbatim = in.read(1);
    const uint32_t samples = hasSampleCount ? in.read(32) : d->max_samples_per_frame;
    if (in.failed || channels > 2 || channels != d->channels) return refuse(output_size);
    if (samples > d->max_samples_per_frame) return refuse(output_size);
    if (uint64_t(samples) * uint64_t(d->bytes_per_sample) > uint64_t(*output_size))
        return refuse(output_size);
    if (d->sample_size != 16 && d->sample_size != 24) {
        std::fprintf(stderr, "FIXME: unimplemented sample size %i\n", d->sample_size);
        return refuse(output_size);
    }

    int shift = 0, weight = 0, lowBits = 0;
    if (!verbatim) {
        lowBits = lowBytes * 8;
        // Low bits stored apart are not part of the coded value, and stereo needs one bit more
        // because the difference of two channels has a wider range: 24 - 8 + 2 - 1 = 17.
        const int width = d->sample_size - lowBits + channels - 1;
        if (width <= 0) return refuse(output_size);
        if (channels == 2) {
            shift = static_cast<int>(in.read(8));
            weight = static_cast<int>(in.read(8));
            if (shift > 31) return refuse(output_size);
        } else {
            in.skip(16);
        }
        // The reads must follow the frame's layout: the header of each channel, the low bits
        // interleaved by sample, then all codes of channel 0 before those of channel 1.
        ChannelHeader header[2];
        for (int ch = 0; ch < channels; ++ch) {
            ChannelHeader& h = header[ch];
            h.predictionType = in.read(4);
            h.quantisation = in.read(4);
            h.riceModifier = in.read(3);
            h.order = in.read(5);
            for (uint32_t j = 0; j < h.order; ++j)
                h.coefficients[j] = static_cast<int16_t>(signExtend(in.read(16), 16));
            if (h.predictionType != 0) {
                std::fprintf(stderr, "FIXME: unhandled predicition type: %i\n",
                             static_cast<int>(h.predictionType));
                return refuse(output_size);
            }
        }
        if (lowBits > 0)
            for (uint32_t i = 0; i < samples; ++i)
                for (int ch = 0; ch < channels; ++ch)
                    d->uncompressed_low_bits[ch][i] = static_cast<int32_t>(in.read(lowBits));
        if (in.failed) return refuse(output_size);

        // For ordinary values k never exceeds the modifier, so the mask changes nothing; it limits
        // the multiplier of run lengths, whose k can reach 8.
        const uint32_t kmask = (1u << d->rice_kmodifier) - 1;
        for (int ch = 0; ch < channels; ++ch) {
            const ChannelHeader& h = header[ch];
            // The modifier counts in quarters: 4 keeps the configured history multiplier, while 3
            // turns 40 into 30.
            if (!alac_rice_block(in, d->predict_error[ch].data(), samples, width,
                                 d->rice_initial_history, d->rice_kmodifier,
                                 h.riceModifier * d->rice_history_mult / 4, kmask))
                return refuse(output_size);
            alac_fir_predict(d->predict_error[ch].data(), d->output_samples[ch].data(), samples,
                             width, header[ch].coefficients, static_cast<int>(h.order),
                             static_cast<int>(h.quantisation));
        }
    } else {
        for (uint32_t i = 0; i < samples; ++i)
            for (int ch = 0; ch < channels; ++ch)
                d->output_samples[ch][i] = signExtend(in.read(d->sample_size), d->sample_size);
        if (in.failed) return refuse(output_size);
    }

    unsigned char* out = output;
    for (uint32_t i = 0; i < samples; ++i) {
        int32_t value[2] = {d->output_samples[0][i], channels == 2 ? d->output_samples[1][i] : 0};
        if (channels == 2 && weight != 0) {
            const int64_t a = value[0], b = value[1];
            // Channel 1 holds the difference of the two outputs and channel 0 a weighted mix. With
            // 100 and 20, weight 1 and shift 1, the second output is 100 - 10 = 90 and the first
            // 90 + 20 = 110.
            const int64_t right = a - ((b * weight) >> shift);
            value[0] = static_cast<int32_t>(right + b);
            value[1] = static_cast<int32_t>(right);
        }
        for (int ch = 0; ch < channels; ++ch) {
            uint32_t sample = static_cast<uint32_t>(value[ch]);
            // Joined after the unmixing, because the mix covered only the high part: 0x1234 with
            // low bits 0x56 becomes 0x123456.
            if (lowBits > 0)
                sample = sample << lowBits | static_cast<uint32_t>(d->uncompressed_low_bits[ch][i]);
            writeSample(out, static_cast<int32_t>(sample), d->sample_size);
        }
    }
    *output_size = static_cast<int>(samples) * d->bytes_per_sample;
    return 0;
}
