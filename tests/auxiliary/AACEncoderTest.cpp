// The AAC-LC encoder: its ADTS headers byte for byte, then what ffprobe and ffmpeg make of a file
// of our units behind our headers.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <cmath>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "mirroring/AACEncoder.h"
#include "mirroring/AudioTestUtil.h"
#include "support/TestUtil.h"

using namespace kavora;

namespace {

// Tests the encoder from three sides: its headers against a table, its units by letting outside
// tools read them back, and its error codes and change of delegate. PCM buffers from tone() go
// into encode(), and a Units delegate collects what comes back, under a lock because callbacks and
// the test may run on different threads. The tests that encode call finish() before they check the
// units, and a buffer handed in after it is expected to fail.
struct HeaderCase {
    int length, rate, channels;
    const char* header;  // hex; empty: no header
};

// The 13-bit frame length includes the 7 header bytes and is spread over three bytes. For 300
// bytes of data it is 307, in bits 00 00100110 011: the low two bits of 80, then 26, then the top
// three bits of 7f. 8185 bytes would make 8192, which no longer fits in 13 bits.
const HeaderCase kHeaders[] = {
    {0, 44100, 2, "fff95080 00fffc"},
    {300, 44100, 2, "fff95080 267ffc"},   // frame of 307 bytes: 0x133
    {8184, 44100, 2, "fff95083 fffffc"},  // the longest frame ADTS counts, 8191 bytes
    {8185, 44100, 2, ""},
    {-1, 44100, 2, ""},
    {300, 48000, 2, "fff94c80 267ffc"},  // index 3
    {300, 44100, 1, "fff95040 267ffc"},  // channel configuration 1
    {300, 12345, 2, ""},                 // no index for the rate
};

TEST(AACEncoder, AdtsHeadersAnnounceTheStream) {
    for (const HeaderCase& c : kHeaders) {
        SCOPED_TRACE(c.length);
        SCOPED_TRACE(c.rate);
        // A refused header is an empty array, whose hex is empty as well, so one comparison covers
        // both outcomes. The spaces in the table are stripped because toHex() writes none.
        EXPECT_EQ(AACEncoder::adtsHeader(c.length, c.rate, c.channels).toHex(),
                  QByteArray(c.header).replace(' ', ""));
    }
    AACEncoder encoder;  // nothing encoded yet: 44100 Hz stereo
    EXPECT_EQ(encoder.adtsDataForPacketLength(300).toHex(), "fff95080267ffc");
}

class Units : public AACEncoderDelegate {
public:
    struct Unit {
        QByteArray data;
        std::int64_t timestampUs;
        int error;
    };
    void gotAACEncodedData(const QByteArray& data, std::int64_t timestampUs, int error) override {
        std::lock_guard guard(lock_);
        units_.push_back({data, timestampUs, error});
    }
    // Returns a copy made under the lock, so a test can walk the units while callbacks go on
    // appending.
    std::vector<Unit> all() {
        std::lock_guard guard(lock_);
        return units_;
    }
    // Locks through all(), so it must not be called with lock_ held: one thread cannot lock a
    // std::mutex twice.
    std::size_t count() { return all().size(); }

private:
    std::mutex lock_;
    std::vector<Unit> units_;
};

// Interleaved PCM of a tone per channel (440 Hz, then 660 Hz), half a second at a time.
AudioSampleBuffer tone(int rate, int channels, bool isFloat, int firstFrame, int frames) {
    AudioSampleBuffer b;
    b.sampleRate = rate;
    b.channels = channels;
    b.bitsPerChannel = isFloat ? 32 : 16;
    b.isFloat = isFloat;
    // Widened before multiplying, since 2148 frames times 1000000 already overflows 32 bits. The
    // division truncates: frame 700 at 44100 Hz is stamped 15873.
    b.presentationTimeUs = std::int64_t(firstFrame) * 1000000 / rate;
    // f counts from the start of the stream, not of the buffer, so the phase runs on from one
    // piece to the next.
    for (int f = firstFrame; f < firstFrame + frames; ++f)
        for (int ch = 0; ch < channels; ++ch) {
            const double v = 0.5 * std::sin(2 * M_PI * (ch ? 660 : 440) * f / rate);
            if (isFloat) {
                const float s = float(v);
                b.pcm.append(reinterpret_cast<const char*>(&s), 4);
            } else {
                const auto s = qint16(std::lround(v * 32767));
                b.pcm.append(reinterpret_cast<const char*>(&s), 2);
            }
        }
    return b;
}

struct StreamCase {
    int rate, channels;
    bool isFloat;
};

TEST(AACEncoder, FfmpegReadsOurUnitsBehindOurHeadersAsStereoLc) {
    test::TempDir dir;
    for (const StreamCase& c : {StreamCase{44100, 2, false}, StreamCase{48000, 1, true}}) {
        SCOPED_TRACE(c.rate);
        Units units;
        AACEncoder encoder;
        encoder.setDelegate(&units);
        std::set<std::int64_t> timestamps;
        const int frames = c.rate * 2, piece = 700;  // pieces that never match a unit
        // 88200 frames split into exactly 126 pieces; 96000 do not divide evenly, so the 138th
        // piece runs on to frame 96600.
        for (int at = 0; at < frames; at += piece) {
            AudioSampleBuffer b = tone(c.rate, c.channels, c.isFloat, at, piece);
            // Noted before the buffer is moved into the encoder.
            timestamps.insert(b.presentationTimeUs);
            encoder.encode(std::move(b));
        }
        encoder.finish();
        // Read with no wait, so this relies on finish() having delivered the last unit by the time
        // it returns.
        const auto all = units.all();
        // At 44100 Hz, 88200 / 1024 is 86, so more than 83 units must arrive; at 48000 Hz, more
        // than 90.
        ASSERT_GT(all.size(), std::size_t(frames / 1024 - 3));  // less the encoder's delay

        QByteArray file;
        std::int64_t previous = -1;
        for (const auto& u : all) {
            ASSERT_EQ(u.error, AACEncoder::kNoError);
            ASSERT_FALSE(u.data.isEmpty());
            // A unit must carry the time of one of the buffers handed in, not a time interpolated
            // between two.
            EXPECT_TRUE(timestamps.count(u.timestampUs));
            EXPECT_GE(u.timestampUs, previous);
            previous = u.timestampUs;
            // Only the data's length is passed; the header adds its own 7 bytes to the count.
            file += encoder.adtsDataForPacketLength(int(u.data.size())) + u.data;
        }
        const QString path = dir.file(QStringLiteral("tone-%1.aac").arg(c.rate));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(file);
        // Closing flushes the file, which ffprobe opens next under the same path.
        out.close();

        QString probe;
        ASSERT_EQ(test::runProgram("ffprobe",
                                   {"-v", "error", "-select_streams", "a:0", "-show_entries",
                                    "stream=codec_name,profile,sample_rate,channels", "-of",
                                    "default=noprint_wrappers=1", path},
                                   &probe),
                  0)
            << probe.toStdString();
        EXPECT_TRUE(probe.contains("codec_name=aac")) << probe.toStdString();
        EXPECT_TRUE(probe.contains("profile=LC")) << probe.toStdString();
        EXPECT_TRUE(probe.contains(QStringLiteral("sample_rate=%1").arg(c.rate)))
            << probe.toStdString();
        EXPECT_TRUE(probe.contains("channels=2")) << probe.toStdString();

        // Decoded, the tones are where they were put (a mono input plays on both channels).
        QString decodeLog;
        ASSERT_EQ(test::runProgram("ffmpeg",
                                   {"-hide_banner", "-loglevel", "error", "-y", "-i", path, "-f",
                                    "f32le", dir.file("decoded.raw")},
                                   &decodeLog),
                  0)
            << decodeLog.toStdString();
        QFile decoded(dir.file("decoded.raw"));
        ASSERT_TRUE(decoded.open(QIODevice::ReadOnly));
        // A decoded frame is 8 bytes, two 32-bit floats. This skips 4096 frames of start-up and
        // keeps 16384, about a third of a second; the size check catches a file too short for
        // that.
        const QByteArray pcm = decoded.readAll().mid(8 * 4096, 8 * 16384);
        ASSERT_EQ(pcm.size(), 8 * 16384);
        EXPECT_NEAR(test::dominantFrequency(test::floatChannel(pcm, 2, 0), c.rate), 440, 3);
        EXPECT_NEAR(test::dominantFrequency(test::floatChannel(pcm, 2, 1), c.rate),
                    c.channels == 2 ? 660 : 440, 3);
    }
}

TEST(AACEncoder, ReportsWhatItCannotEncode) {
    {
        Units units;
        AACEncoder encoder;
        encoder.setDelegate(&units);
        encoder.encode(tone(12345, 2, false, 0, 2048));  // no ADTS rate
        encoder.encode(tone(12345, 2, false, 2048, 2048));
        encoder.finish();
        const auto all = units.all();
        // One error for each buffer, and none added by finish().
        ASSERT_EQ(all.size(), 2u);
        for (const auto& u : all) {
            EXPECT_EQ(u.error, AACEncoder::kSetupFailed);
            EXPECT_TRUE(u.data.isEmpty());
        }
    }
    {
        Units units;
        AACEncoder encoder;
        encoder.setDelegate(&units);
        // 512 frames are less than one unit of 1024, and the checks below leave no room for a unit
        // made from them.
        encoder.encode(tone(44100, 2, false, 0, 512));
        AudioSampleBuffer other = tone(48000, 2, false, 512, 512);
        const std::int64_t otherTime = other.presentationTimeUs;
        encoder.encode(std::move(other));  // a rate change mid-stream
        encoder.finish();
        encoder.encode(tone(44100, 2, false, 1024, 4096));  // after the end
        // The wait allows for an error that arrives after encode() has returned; the exact count
        // is checked afterwards.
        ASSERT_TRUE(test::waitUntil([&] { return units.count() >= 2; }));
        const auto all = units.all();
        ASSERT_EQ(all.size(), 2u);
        EXPECT_EQ(all[0].error, AACEncoder::kEncodeFailed);
        EXPECT_EQ(all[0].timestampUs, otherTime);
        EXPECT_EQ(all[1].error, AACEncoder::kEncodeFailed);
    }
}

// Buffers handed in from two threads at once while the delegate is released and set again: the
// encoder's two queues and the delegate's lock under ThreadSanitizer.
TEST(AACEncoderThreads, BuffersFromManyThreadsAndADelegateThatChanges) {
    // Declared before the encoder, so both delegates are destroyed after it.
    Units first, second;
    AACEncoder encoder;
    encoder.setDelegate(&first);
    // The offsets keep the threads' frame ranges apart: 0 to 40959 and 1024000 to 1064959.
    auto produce = [&encoder](int offset) {
        for (int i = 0; i < 40; ++i)
            encoder.encode(tone(44100, 2, false, (offset + i) * 1024, 1024));
    };
    std::thread a(produce, 0), b(produce, 1000);
    encoder.setDelegate(nullptr);
    // Sound only if setDelegate(nullptr) waits for a callback already running; otherwise a late
    // unit could raise the count after it is read.
    const std::size_t heardByFirst = first.count();
    encoder.setDelegate(&second);
    a.join();
    b.join();
    // Both producers are joined first, because a buffer encoded after finish() would be reported
    // as an error.
    encoder.finish();
    EXPECT_EQ(first.count(), heardByFirst);  // released, it heard nothing more
    for (const auto& u : second.all())
        EXPECT_EQ(u.error, AACEncoder::kNoError);
    // The 80 buffers hold 80 units' worth of frames; the margin covers the encoder's delay and
    // units that came while no delegate was set.
    EXPECT_GT(first.count() + second.count(), 60u);
}

}  // namespace
