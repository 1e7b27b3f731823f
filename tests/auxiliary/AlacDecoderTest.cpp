// The lossless decoder against ffmpeg: ffmpeg's encoder makes the frames and the configuration,
// ffmpeg's own decoder says what PCM they hold. Then frames that lie: truncated, longer than
// configured, with what the decoder does not handle. Buffers are allocated to their exact size,
// so that AddressSanitizer sees a read or write beyond them.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <algorithm>
#include <optional>
#include <set>
#include <vector>

#include "streamserver/alac.h"
#include "support/TestUtil.h"

using namespace kavora;

namespace {

using Bytes = std::vector<unsigned char>;

Bytes toBytes(const QByteArray& b) {
    return Bytes(b.begin(), b.end());
}

struct Encoded {
    Bytes config;  // the 48-byte block the decoder reads
    std::vector<Bytes> frames;
    int sampleSize = 0;
    int channels = 0;
};

// The packets and configuration of the first audio stream of a file, through libavformat.
bool demux(const QString& path, Encoded* encoded, QString* error) {
    AVFormatContext* in = nullptr;
    const QByteArray file = path.toUtf8();
    if (avformat_open_input(&in, file.constData(), nullptr, nullptr) < 0) {
        *error = "cannot open " + path;
        return false;
    }
    bool ok = avformat_find_stream_info(in, nullptr) >= 0;
    const int index = ok ? av_find_best_stream(in, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) : -1;
    if (index < 0) {
        *error = "no audio stream";
        avformat_close_input(&in);
        return false;
    }
    const AVCodecParameters* par = in->streams[index]->codecpar;
    // ffmpeg keeps the configuration behind its 12-byte atom header; the decoder reads it behind
    // 24 bytes of headers.
    if (par->extradata_size < 36) {
        *error = QStringLiteral("extradata of %1 bytes").arg(par->extradata_size);
        avformat_close_input(&in);
        return false;
    }
    encoded->config.assign(24, 0);
    encoded->config.insert(encoded->config.end(), par->extradata + par->extradata_size - 24,
                           par->extradata + par->extradata_size);
    encoded->sampleSize = par->bits_per_raw_sample;
    encoded->channels = par->ch_layout.nb_channels;
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(in, packet) >= 0) {
        if (packet->stream_index == index)
            encoded->frames.emplace_back(packet->data, packet->data + packet->size);
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&in);
    return true;
}

struct Source {
    const char* name;
    const char* lavfi;     // the sound ffmpeg makes
    QStringList encoding;  // the encoder's options
    int sampleSize;
};

// ffmpeg encodes the sound to a file and decodes it to raw little-endian PCM.
bool encodeWithFfmpeg(const Source& s, const test::TempDir& dir, Encoded* encoded, Bytes* pcm,
                      QString* error) {
    const QString file = dir.file(QStringLiteral("%1.mkv").arg(s.name));
    QString out;
    if (test::runProgram("ffmpeg",
                         QStringList{"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi",
                                     "-i", s.lavfi, "-c:a", "alac"} +
                             s.encoding + QStringList{file},
                         &out) != 0) {
        *error = out;
        return false;
    }
    const QString raw = dir.file(QStringLiteral("%1.raw").arg(s.name));
    const QString format = s.sampleSize == 24 ? "s24le" : "s16le";
    if (test::runProgram(
            "ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-i", file, "-f", format, raw},
            &out) != 0) {
        *error = out;
        return false;
    }
    QFile f(raw);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = "no decoded PCM";
        return false;
    }
    *pcm = toBytes(f.readAll());
    return demux(file, encoded, error);
}

struct Decoder {
    alac_decoder_t* d;
    Decoder(int sampleSize, int channels) : d(alac_decoder_new(sampleSize, channels)) {}
    ~Decoder() { alac_decoder_free(d); }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;
    int configure(const Bytes& config) {
        return alac_decoder_configure(d, config.data(), int(config.size()));
    }
    // -1, or the bytes written into an output of exactly `room` bytes (appended to *pcm).
    int decode(const Bytes& frame, int room, Bytes* pcm = nullptr) {
        Bytes input(frame);  // exactly as long as the frame
        Bytes output(std::size_t(room), 0);
        int size = room;
        if (alac_decode_packet(d, input.data(), int(input.size()), output.data(), &size) != 0) {
            EXPECT_EQ(size, 0);
            return -1;
        }
        if (pcm) pcm->insert(pcm->end(), output.begin(), output.begin() + size);
        return size;
    }
};

const Source kSources[] = {
    {"stereo-tone", "sine=frequency=440:duration=1:sample_rate=44100", {"-ac", "2"}, 16},
    // Two different channels make the encoder decorrelate them; the silence and the quiet part
    // bring runs of zeros.
    {"stereo-apart",
     "aevalsrc=if(lt(t\\,0.2)\\,0\\,0.6*sin(2*PI*440*t))|if(lt(t\\,0.5)\\,0.001*sin(2*PI*50*t)\\,"
     "0.3*sin(2*PI*1000*t+1)):s=44100:d=1.3",
     {"-sample_fmt", "s16p"},
     16},
    {"mono-noise", "anoisesrc=d=0.5:a=0.5:seed=7", {"-ac", "1", "-sample_fmt", "s16p"}, 16},
    {"stereo-24",
     "aevalsrc=0.7*sin(2*PI*523*t)|0.5*sin(2*PI*659*t):s=48000:d=0.7",
     {"-sample_fmt", "s32p"},
     24},
    {"mono-24-noise", "anoisesrc=d=0.3:a=0.8:seed=3", {"-ac", "1", "-sample_fmt", "s32p"}, 24},
    {"long-predictor",
     "sine=frequency=3000:duration=0.5",
     {"-ac", "2", "-min_prediction_order", "30", "-max_prediction_order", "30"},
     16},
    {"verbatim", "sine=frequency=440:duration=0.3", {"-ac", "2", "-compression_level", "0"}, 16},
};

}  // namespace

TEST(AlacDecoder, DecodesWhatFfmpegEncodesToWhatFfmpegDecodes) {
    test::TempDir dir;
    for (const Source& s : kSources) {
        SCOPED_TRACE(s.name);
        Encoded encoded;
        Bytes expected;
        QString error;
        ASSERT_TRUE(encodeWithFfmpeg(s, dir, &encoded, &expected, &error)) << error.toStdString();
        ASSERT_EQ(encoded.sampleSize, s.sampleSize);
        ASSERT_FALSE(encoded.frames.empty());

        Decoder decoder(encoded.sampleSize, encoded.channels);
        ASSERT_NE(decoder.d, nullptr);
        ASSERT_EQ(decoder.configure(encoded.config), 0);
        const int frameBytes = 4096 * encoded.channels * encoded.sampleSize / 8;
        Bytes pcm;
        for (std::size_t i = 0; i < encoded.frames.size(); ++i)
            ASSERT_GE(decoder.decode(encoded.frames[i], frameBytes, &pcm), 0) << "frame " << i;
        ASSERT_EQ(pcm.size(), expected.size());
        EXPECT_TRUE(pcm == expected);
    }
}

TEST(AlacDecoder, RefusesTruncatedFramesAndTooSmallOutputs) {
    test::TempDir dir;
    for (const Source& s : {kSources[1], kSources[4], kSources[6]}) {
        SCOPED_TRACE(s.name);
        Encoded encoded;
        Bytes expected;
        QString error;
        ASSERT_TRUE(encodeWithFfmpeg(s, dir, &encoded, &expected, &error)) << error.toStdString();
        Decoder decoder(encoded.sampleSize, encoded.channels);
        ASSERT_EQ(decoder.configure(encoded.config), 0);
        const Bytes& frame = encoded.frames[1];
        const int needed = decoder.decode(frame, 1 << 20);
        ASSERT_GT(needed, 0);
        // The last byte may hold only the end tag and padding; cut more and samples are missing.
        // Every cut through the headers, then cuts spread over the samples, then the last ones.
        std::set<std::size_t> cuts;
        for (std::size_t cut = 0; cut < 64 && cut + 2 <= frame.size(); ++cut)
            cuts.insert(cut);
        for (std::size_t cut = 64; cut + 2 <= frame.size(); cut += frame.size() / 40 + 1)
            cuts.insert(cut);
        for (std::size_t back = 2; back < 10 && back <= frame.size(); ++back)
            cuts.insert(frame.size() - back);
        for (const std::size_t cut : cuts)
            ASSERT_EQ(decoder.decode(Bytes(frame.begin(), frame.begin() + long(cut)), needed), -1)
                << cut << " of " << frame.size() << " bytes";
        EXPECT_EQ(decoder.decode(frame, needed - 1), -1);
        EXPECT_EQ(decoder.decode(frame, 0), -1);
        EXPECT_EQ(decoder.decode(frame, needed), needed);
    }
}

namespace {

// Frames written by hand, most significant bit first.
class FrameWriter {
public:
    FrameWriter& put(uint32_t value, int bits) {
        for (int i = bits - 1; i >= 0; --i) {
            if (used_ % 8 == 0) bytes_.push_back(0);
            if ((value >> i) & 1) bytes_.back() |= static_cast<unsigned char>(0x80 >> (used_ % 8));
            ++used_;
        }
        return *this;
    }
    // The header: channels, the unused bits, sample count (when given), low bytes, verbatim.
    FrameWriter& header(int channels, std::optional<uint32_t> samples, int lowBytes,
                        bool verbatim) {
        put(uint32_t(channels - 1), 3).put(0, 16).put(samples ? 1 : 0, 1);
        put(uint32_t(lowBytes), 2).put(verbatim ? 1 : 0, 1);
        if (samples) put(*samples, 32);
        return *this;
    }
    FrameWriter& zeros(int bits) {
        for (; bits > 0; bits -= 16)
            put(0, std::min(bits, 16));
        return *this;
    }
    Bytes done() {
        put(7, 3);  // the end tag
        return bytes_;
    }

private:
    Bytes bytes_;
    int used_ = 0;
};

// A configuration block: 16 samples per frame, the given sample size, the usual Rice values.
Bytes config(int sampleSize, uint32_t samplesPerFrame = 16, int kModifier = 14) {
    Bytes block(48, 0);
    block[24] = uint8_t(samplesPerFrame >> 24);
    block[25] = uint8_t(samplesPerFrame >> 16);
    block[26] = uint8_t(samplesPerFrame >> 8);
    block[27] = uint8_t(samplesPerFrame);
    block[29] = uint8_t(sampleSize);
    block[30] = 40;  // history multiplier
    block[31] = 10;  // initial history
    block[32] = uint8_t(kModifier);
    block[33] = 2;
    return block;
}

}  // namespace

TEST(AlacDecoder, VerbatimSamplesAreSignExtendedAndInterleaved) {
    Decoder stereo(16, 2);
    ASSERT_EQ(stereo.configure(config(16)), 0);
    const Bytes frame = FrameWriter()
                            .header(2, 2, 0, true)
                            .put(0x7fff, 16)
                            .put(0x8000, 16)
                            .put(0x0001, 16)
                            .put(0xffff, 16)
                            .done();
    Bytes pcm;
    ASSERT_EQ(stereo.decode(frame, 8, &pcm), 8);
    EXPECT_EQ(pcm, (Bytes{0xff, 0x7f, 0x00, 0x80, 0x01, 0x00, 0xff, 0xff}));

    Decoder mono24(24, 1);
    ASSERT_EQ(mono24.configure(config(24)), 0);
    pcm.clear();
    const Bytes frame24 =
        FrameWriter().header(1, 2, 0, true).put(0x800001, 24).put(0x123456, 24).done();
    ASSERT_EQ(mono24.decode(frame24, 6, &pcm), 6);
    EXPECT_EQ(pcm, (Bytes{0x01, 0x00, 0x80, 0x56, 0x34, 0x12}));
}

TEST(AlacDecoder, RefusesFramesItCannotDecode) {
    Decoder stereo(16, 2);
    ASSERT_EQ(stereo.configure(config(16)), 0);
    // A compressed stereo frame of one sample: shift, weight, then each channel's predictor.
    auto compressed = [](uint32_t predictionType) {
        FrameWriter w;
        w.header(2, 1, 0, false).put(0, 8).put(0, 8);
        for (int ch = 0; ch < 2; ++ch)
            w.put(predictionType, 4).put(9, 4).put(4, 3).put(0, 5);
        return w.put(0, 1).put(0, 1).done();  // two Rice values of 0
    };
    struct Case {
        const char* why;
        Bytes frame;
    };
    const Case cases[] = {
        {"a sample count above the configured 16",
         FrameWriter().header(2, 17, 0, true).zeros(16 * 2 * 17).done()},
        {"mono frame to a stereo decoder", FrameWriter().header(1, 1, 0, true).put(5, 16).done()},
        {"three channels", FrameWriter().header(3, 1, 0, true).zeros(48).done()},
        {"prediction type 1", compressed(1)},
        {"low bytes wider than the samples", FrameWriter().header(2, 1, 3, false).zeros(64).done()},
        {"empty frame", Bytes{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(stereo.decode(c.frame, 4096), -1);
    }
    EXPECT_EQ(stereo.decode(compressed(0), 4096), 4);  // the same frame with type 0 decodes

    // No configured frame size: the count comes from the configuration, so 16 samples.
    EXPECT_EQ(
        stereo.decode(FrameWriter().header(2, std::nullopt, 0, true).zeros(16 * 32).done(), 4096),
        64);

    // Sample sizes it knows of but does not decode.
    for (const int size : {20, 32}) {
        Decoder other(size, 2);
        ASSERT_NE(other.d, nullptr);
        ASSERT_EQ(other.configure(config(size)), 0);
        EXPECT_EQ(other.decode(FrameWriter().header(2, 1, 0, true).zeros(2 * size).done(), 64), -1)
            << size;
    }
}

TEST(AlacDecoder, RefusesConfigurationsAndShapesItCannotHold) {
    EXPECT_EQ(alac_decoder_new(8, 2), nullptr);
    EXPECT_EQ(alac_decoder_new(16, 0), nullptr);
    EXPECT_EQ(alac_decoder_new(16, 3), nullptr);

    Decoder d(16, 2);
    const Bytes good = config(16);
    EXPECT_EQ(alac_decoder_configure(d.d, good.data(), 47), -1);  // too short
    EXPECT_EQ(d.configure(config(16, 0)), -1);
    EXPECT_EQ(d.configure(config(16, ALAC_MAX_FRAME_SAMPLES + 1)), -1);
    EXPECT_EQ(d.configure(config(24)), -1);          // not the decoder's sample size
    EXPECT_EQ(d.configure(config(16, 16, 32)), -1);  // a k modifier beyond 31 bits
    // Unconfigured, it decodes nothing.
    EXPECT_EQ(d.decode(FrameWriter().header(2, 1, 0, true).put(0, 32).done(), 64), -1);
    EXPECT_EQ(d.configure(good), 0);
    EXPECT_EQ(d.decode(FrameWriter().header(2, 1, 0, true).put(0, 32).done(), 64), 4);
}
