/*
 * Checks encoded sound with an independent decoder. decodeAccessUnits has writeMatroska wrap the
 * units in a container in the caller's temporary folder, runs the ffmpeg program on that file and
 * reads back the raw samples it wrote. Each step runs only if the one before succeeded, and a
 * failure leaves its reason in *error. The units must be in stream order, because their times come
 * from their positions in the vector.
 */
#pragma once
// AAC-ELD access units as the receiver gets them, put into a Matroska file with the stream's
// AudioSpecificConfig and decoded by ffmpeg, which knows nothing of our code.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstring>
#include <vector>

#include "support/TestUtil.h"

namespace kavora::test {

// AAC-ELD, 44100 Hz, stereo, 480-sample frames: what the receiver is told to expect.
inline const QByteArray kAudioSpecificConfig = QByteArray::fromHex("f8e85000");

inline bool writeMatroska(const QString& path, const std::vector<QByteArray>& units,
                          QString* error) {
    const QByteArray file = path.toUtf8();
    AVFormatContext* out = nullptr;
    if (avformat_alloc_output_context2(&out, nullptr, "matroska", file.constData()) < 0) {
        *error = "no Matroska muxer";
        return false;
    }
    AVStream* stream = avformat_new_stream(out, nullptr);
    stream->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
    stream->codecpar->codec_id = AV_CODEC_ID_AAC;
    stream->codecpar->sample_rate = 44100;
    stream->codecpar->frame_size = 480;
    av_channel_layout_default(&stream->codecpar->ch_layout, 2);
    // Allocated with FFmpeg's allocator because freeing the context frees this buffer too. The
    // zeroed padding is required, as FFmpeg's readers may read past the end of the data.
    stream->codecpar->extradata = static_cast<uint8_t*>(
        av_mallocz(std::size_t(kAudioSpecificConfig.size()) + AV_INPUT_BUFFER_PADDING_SIZE));
    std::memcpy(stream->codecpar->extradata, kAudioSpecificConfig.constData(),
                std::size_t(kAudioSpecificConfig.size()));
    stream->codecpar->extradata_size = int(kAudioSpecificConfig.size());
    stream->time_base = {1, 44100};

    // Writing the header may replace the stream's time base; Matroska counts in milliseconds. The
    // packets are therefore rescaled below and not written with sample counts.
    bool ok = avio_open(&out->pb, file.constData(), AVIO_FLAG_WRITE) >= 0 &&
              avformat_write_header(out, nullptr) >= 0;
    AVPacket* packet = av_packet_alloc();
    for (std::size_t i = 0; ok && i < units.size(); ++i) {
        ok = av_new_packet(packet, int(units[i].size())) >= 0;
        if (!ok) break;
        std::memcpy(packet->data, units[i].constData(), std::size_t(units[i].size()));
        // Unit i starts at sample i * 480. Unit 1 is at 480 / 44100 s, about 10.9 ms, which
        // becomes 11 once rescaled to milliseconds.
        packet->pts = packet->dts = std::int64_t(i) * 480;
        packet->duration = 480;
        packet->stream_index = stream->index;
        av_packet_rescale_ts(packet, {1, 44100}, stream->time_base);
        // Takes over the packet's data and leaves the packet blank, also on failure, so the same
        // packet can be filled again in the next round.
        ok = av_interleaved_write_frame(out, packet) >= 0;
    }
    av_packet_free(&packet);
    // The trailer may only be written after a successful header, so it is skipped after an earlier
    // failure; the file and the context are still released.
    if (ok) ok = av_write_trailer(out) >= 0;
    avio_closep(&out->pb);
    avformat_free_context(out);
    if (!ok) *error = "muxing failed";
    return ok;
}

// The units decoded by ffmpeg to interleaved float32 stereo; empty, with *error set, on failure.
inline QByteArray decodeAccessUnits(const std::vector<QByteArray>& units, const TempDir& dir,
                                    QString* error) {
    if (!writeMatroska(dir.file("cast.mkv"), units, error)) return {};
    // The output is bare samples without a header, 8 bytes for each stereo frame.
    if (runProgram("ffmpeg",
                   {"-v", "error", "-nostdin", "-y", "-i", dir.file("cast.mkv"), "-f", "f32le",
                    "-c:a", "pcm_f32le", dir.file("decoded.raw")},
                   error) != 0)
        return {};
    QFile decoded(dir.file("decoded.raw"));
    if (!decoded.open(QIODevice::ReadOnly)) {
        *error = "no decoded sound";
        return {};
    }
    return decoded.readAll();
}

}  // namespace kavora::test
