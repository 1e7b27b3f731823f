#pragma once
// A short H.264 clip made by ffmpeg's libx264 and what ffmpeg itself reads of it: the access units
// of the byte stream (as its parser cuts them), the NAL types of each (trace_headers), its
// parameter sets and the MD5 of each decoded picture in its own pixel format (framemd5).
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace kavora::test {

struct H264ClipOptions {
    int width = 160;
    int height = 120;
    int frames = 12;
    int keyInterval = 5;
    int slices = 1;
};

struct H264Clip {
    QByteArray stream;                       // the whole byte stream
    std::vector<QByteArray> accessUnits;     // the stream cut into pictures, start codes kept
    std::vector<std::vector<int>> nalTypes;  // per access unit, in stream order
    QByteArray sps, pps;                     // the first ones, without start code
    QStringList frameMd5;                    // per decoded picture

    // The configuration as the inbound server hands it over: 00 00 00 01 SPS 00 00 00 01 PPS.
    QByteArray configuration() const;

    // Made in dir; none (and a test failure) when ffmpeg or ffprobe fails.
    static std::optional<H264Clip> make(const QString& dir, const H264ClipOptions& options = {});
};

// The MD5 of each picture that ffmpeg decodes from a byte-stream file, in the decoder's pixel
// format or as the output options given ask ("-pix_fmt", "bgra", ...).
QStringList ffmpegFrameMd5(const QString& path, const QStringList& outputOptions = {});
// The NAL types of each packet ffmpeg reads from a byte-stream file.
std::vector<std::vector<int>> ffmpegNalTypes(const QString& path);

}  // namespace kavora::test
