#include <gtest/gtest.h>

#include <vector>

#include "mirroring/AudioTestUtil.h"
#include "mirroring/FdkAACEncoder.h"

using namespace kavora;

namespace {

struct Frames : FdkAACEncoderDelegate {
    std::vector<QByteArray> frames;
    void gotAACEncodedData(const QByteArray& frame) override { frames.push_back(frame); }
};

}  // namespace

TEST(FdkAACEncoder, SetsUpAacEld480Stereo) {
    FdkAACEncoder encoder;
    ASSERT_TRUE(encoder.isReady());
    // AAC-ELD (object type 39), 44100 Hz, two channels, 480-sample frames.
    EXPECT_EQ(encoder.audioSpecificConfig(), QByteArray::fromHex("f8e85000"));
    EXPECT_EQ(encoder.granuleBytes(), 1920);
}

TEST(FdkAACEncoder, EncodesWholeGranulesOnly) {
    FdkAACEncoder encoder;
    Frames out;
    encoder.setDelegate(&out);

    encoder.encode(QByteArray(1919, '\0'));
    EXPECT_EQ(out.frames.size(), 0u);
    EXPECT_EQ(encoder.pendingBytes(), 1919);

    encoder.encode(QByteArray(1, '\0'));  // the byte that completes the granule
    EXPECT_EQ(out.frames.size(), 1u);
    EXPECT_EQ(encoder.pendingBytes(), 0);

    encoder.encode(QByteArray(3840, '\0'));
    EXPECT_EQ(out.frames.size(), 3u);
    EXPECT_EQ(encoder.pendingBytes(), 0);

    encoder.encode(QByteArray(1000, '\0'));
    encoder.encode(QByteArray(2000, '\0'));  // 3000 bytes: one granule, 1080 left
    EXPECT_EQ(out.frames.size(), 4u);
    EXPECT_EQ(encoder.pendingBytes(), 1080);
    for (const QByteArray& frame : out.frames) {
        EXPECT_GT(frame.size(), 0);
        // 2036 is also the largest payload KVAudioSession sends: with the 12-byte RTP header it
        // makes a 2048-byte datagram.
        EXPECT_LE(frame.size(), 2036);
    }
}

TEST(FdkAACEncoder, PendingSoundIsCappedAtAboutOneSecond) {
    FdkAACEncoder encoder;
    Frames out;
    encoder.setDelegate(&out);
    const qsizetype second = encoder.maxPendingBytes();
    EXPECT_EQ(second, 44100 * 4);

    // Of the 529200 bytes given, 176400 are kept: 91 granules take 174720 and 1680 stay pending.
    encoder.encode(QByteArray(3 * second, '\0'));
    // Only the newest second is encoded.
    EXPECT_EQ(qsizetype(out.frames.size()), second / 1920);
    EXPECT_EQ(encoder.pendingBytes(), second % 1920);
}

TEST(FdkAACEncoder, AFailingEncoderKeepsNothingPending) {
    test::CapturedLog log;
    FdkAACEncoder::Settings settings;
    settings.samplerate = 1234;  // no AAC-ELD rate
    FdkAACEncoder encoder(settings);
    EXPECT_FALSE(encoder.isReady());
    Frames out;
    encoder.setDelegate(&out);
    for (int i = 0; i < 10; ++i)
        encoder.encode(QByteArray(4000, '\0'));
    EXPECT_TRUE(out.frames.empty());
    EXPECT_EQ(encoder.pendingBytes(), 0);  // never a growing backlog
    // Every encode failed; the log tells it once (identical errors are not repeated).
    EXPECT_EQ(log.count("aacEncEncode error"), 1);

    FdkAACEncoder finished;
    finished.finish();
    finished.setDelegate(&out);
    finished.encode(QByteArray(1920, '\0'));
    EXPECT_TRUE(out.frames.empty());
    EXPECT_EQ(finished.pendingBytes(), 0);
}
