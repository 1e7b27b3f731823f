/*
 * Has ffmpeg encode a generated test picture into a raw H.264 file, then reads that file back by
 * separate routes, so that a test can compare its own results with them. H264Clip::make drives it:
 * the encoder must finish first, then ffprobe's packet positions cut the loaded bytes into access
 * units, and ffmpegNalTypes and ffmpegFrameMd5 each run ffmpeg on the same file. Failed runs are
 * reported through EXPECT_EQ, which records the failure without ending the test.
 */
#include "support/H264Clip.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

#include "support/TestUtil.h"

namespace kavora::test {

namespace {

QByteArray readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// The first unit of the given type in a byte stream, without its start code.
QByteArray firstUnit(const QByteArray& stream, int type) {
    // The length is given because the code starts with zero bytes; without it the constructor
    // would stop at the first one and make an empty array.
    const QByteArray code("\x00\x00\x01", 3);
    qsizetype at = stream.indexOf(code);
    while (at >= 0) {
        const qsizetype start = at + 3;
        qsizetype next = stream.indexOf(code, start);
        qsizetype end = next < 0 ? stream.size() : next;
        // The search matches three bytes, so a 4-byte start code leaves its first zero at the end
        // of this unit. With 00 00 00 01 67 AA 00 00 00 01 68, start is 4 and next is 7; trimming
        // moves end to 6 and the unit is 67 AA.
        while (end > start && stream[end - 1] == '\0')
            --end;  // the next 4-byte code's zero
        // The type is the low five bits of the first byte: 0x67 & 0x1F is 7, an SPS. The size
        // check covers a stream that ends right after a start code.
        if (start < stream.size() && (stream[start] & 0x1F) == type)
            return stream.mid(start, end - start);
        at = next;
    }
    return {};
}

}  // namespace

QByteArray H264Clip::configuration() const {
    const QByteArray code("\x00\x00\x00\x01", 4);
    return code + sps + code + pps;
}

QStringList ffmpegFrameMd5(const QString& path, const QStringList& outputOptions) {
    QString output;
    // The caller's options stand after the input, so ffmpeg applies them to the output; "-" sends
    // the hash list to stdout, where it is captured.
    const int rc = runProgram(
        "ffmpeg",
        QStringList{"-v", "error", "-i", path} + outputOptions + QStringList{"-f", "framemd5", "-"},
        &output);
    EXPECT_EQ(rc, 0) << output.toStdString();
    QStringList hashes;
    for (const QString& line : output.split('\n')) {
        if (line.startsWith('#') || line.trimmed().isEmpty()) continue;
        // The hash is the last comma-separated field, whatever precedes it: "0, 3, 3, 1, 28800,
        // abc" gives "abc".
        hashes << line.section(',', -1).trimmed();
    }
    return hashes;
}

std::vector<std::vector<int>> ffmpegNalTypes(const QString& path) {
    QString output;
    const int rc = runProgram(
        "ffmpeg",
        {"-hide_banner", "-i", path, "-c", "copy", "-bsf:v", "trace_headers", "-f", "null", "-"},
        &output);
    EXPECT_EQ(rc, 0) << output.toStdString();
    // trace_headers shows the parameter sets of the stream's header first, then "Packet:" and
    // the units of each packet.
    static const QRegularExpression typeLine(R"(nal_unit_type\s+[01]+ = (\d+))");
    std::vector<std::vector<int>> packets;
    // Units printed before the first "Packet:" line belong to no packet. Skipping them also keeps
    // packets.back() from being called on an empty vector.
    bool inPacket = false;
    for (const QString& line : output.split('\n')) {
        if (line.contains("] Packet: ")) {
            packets.emplace_back();
            inPacket = true;
            continue;
        }
        const QRegularExpressionMatch match = typeLine.match(line);
        if (match.hasMatch() && inPacket) packets.back().push_back(match.captured(1).toInt());
    }
    return packets;
}

std::optional<H264Clip> H264Clip::make(const QString& dir, const H264ClipOptions& options) {
    const QString path = dir + "/clip.h264";
    QString output;
    // With "-bf 0" there are no B-frames, so decoding order is display order, and the same index
    // in accessUnits, nalTypes and frameMd5 means the same picture.
    int rc = runProgram(
        "ffmpeg",
        {"-v",
         "error",
         "-f",
         "lavfi",
         "-i",
         QStringLiteral("testsrc2=size=%1x%2:rate=10").arg(options.width).arg(options.height),
         "-frames:v",
         QString::number(options.frames),
         "-c:v",
         "libx264",
         "-preset",
         "ultrafast",
         "-bf",
         "0",
         "-g",
         QString::number(options.keyInterval),
         "-x264-params",
         QStringLiteral("slices=%1").arg(options.slices),
         "-pix_fmt",
         "yuv420p",
         "-y",
         path},
        &output);
    EXPECT_EQ(rc, 0) << output.toStdString();
    // Without an encoded file there is nothing for the steps below to read.
    if (rc != 0) return std::nullopt;

    H264Clip clip;
    clip.stream = readFile(path);
    rc = runProgram("ffprobe",
                    {"-v", "error", "-show_packets", "-show_entries", "packet=pos,size", "-of",
                     "csv=p=0", path},
                    &output);
    EXPECT_EQ(rc, 0) << output.toStdString();
    for (const QString& line : output.split('\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.trimmed().split(',');
        if (fields.size() < 2) continue;
        // csv lists the fields in the order ffprobe keeps them: size, then pos.
        const qsizetype size = fields[0].toLongLong();
        const qsizetype pos = fields[1].toLongLong();
        clip.accessUnits.push_back(clip.stream.mid(pos, size));
    }
    clip.nalTypes = ffmpegNalTypes(path);
    clip.frameMd5 = ffmpegFrameMd5(path);
    clip.sps = firstUnit(clip.stream, 7);
    clip.pps = firstUnit(clip.stream, 8);
    // One access unit and one hash for each requested frame is what lets tests use a frame number
    // as index into both lists.
    EXPECT_EQ(clip.accessUnits.size(), static_cast<size_t>(options.frames));
    EXPECT_EQ(clip.frameMd5.size(), options.frames);
    EXPECT_FALSE(clip.sps.isEmpty());
    EXPECT_FALSE(clip.pps.isEmpty());
    return clip;
}

}  // namespace kavora::test
