#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "mirroring/AudioTestUtil.h"
#include "mirroring/KVAudioResampleHandle.h"

using namespace kavora;
using Handle = KVAudioResampleHandle;

namespace {

template <typename T>
QByteArray bytesOf(const std::vector<T>& values) {
    return QByteArray(reinterpret_cast<const char*>(values.data()),
                      static_cast<qsizetype>(values.size() * sizeof(T)));
}

template <typename T>
std::vector<T> valuesOf(const QByteArray& bytes) {
    std::vector<T> values(static_cast<std::size_t>(bytes.size()) / sizeof(T));
    std::memcpy(values.data(), bytes.constData(), values.size() * sizeof(T));
    return values;
}

// The three configurations in use.
void setUpCast(Handle& h) {  // device float stereo -> encoder 16-bit stereo
    h.initWithInputSampleRate(44100, 2, 32, Handle::kFormatFloat, 44100, 2, 16,
                              Handle::kFormatInteger);
}
void setUpMicrophone44(Handle& h) {  // receiver microphone 16-bit mono -> driver float stereo
    h.initWithInputSampleRate(44100, 1, 16, Handle::kFormatInteger, 44100, 2, 32,
                              Handle::kFormatFloat);
}
void setUpMicrophone22(Handle& h) {
    h.initWithInputSampleRate(22050, 1, 16, Handle::kFormatInteger, 44100, 2, 32,
                              Handle::kFormatFloat);
}

}  // namespace

TEST(KVAudioResampleHandle, DescribesBothSides) {
    Handle h;
    setUpCast(h);
    ASSERT_TRUE(h.hasConverter());
    EXPECT_EQ(h.inputFormat().mFormatFlags, 9u);
    EXPECT_EQ(h.inputFormat().mBytesPerFrame, 8u);
    EXPECT_EQ(h.inputFormat().mBytesPerPacket, 8u);
    EXPECT_EQ(h.inputFormat().mFramesPerPacket, 1u);
    EXPECT_EQ(h.outputFormat().mFormatFlags, 12u);
    EXPECT_EQ(h.outputFormat().mBytesPerFrame, 4u);
    EXPECT_EQ(h.outputFormat().mChannelsPerFrame, 2u);
    EXPECT_EQ(h.outputFormat().mBitsPerChannel, 16u);
}

TEST(KVAudioResampleHandle, FloatToSixteenBitValues) {
    struct Case {
        float in;
        std::int16_t out;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {0.0f, 0},
        {0.5f, 16384},
        {-0.5f, -16384},
        {1.0f, 32767},  // full scale clips to
                        // the largest sample
        {-1.0f, -32768},
        {1.5f, 32767},
        {-2.0f, -32768},
        {inf, 32767},
        {-inf, -32768},
        {std::nanf(""), 0},  // NaN is silence
        {1.0f / 65536, 0},   // rounds to nearest: half a step is even
        {3.0f / 65536, 2},
    };
    Handle h;
    setUpCast(h);
    std::vector<float> in;
    for (const Case& c : cases) {
        in.push_back(c.in);   // left
        in.push_back(0.25f);  // right: keeps its place in the frame
    }
    const auto out = h.resamplePCMData3(bytesOf(in));
    ASSERT_TRUE(out);
    const auto samples = valuesOf<std::int16_t>(*out);
    ASSERT_EQ(samples.size(), in.size());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].in);
        EXPECT_EQ(samples[2 * i], cases[i].out);
        EXPECT_EQ(samples[2 * i + 1], 8192);
    }
}

TEST(KVAudioResampleHandle, SixteenBitMonoToFloatStereoValues) {
    Handle h;
    setUpMicrophone44(h);
    const std::vector<std::int16_t> in = {0, 16384, -16384, 32767, -32768};
    const auto out = h.resamplePCMData1(bytesOf(in));
    ASSERT_TRUE(out);
    const auto samples = valuesOf<float>(*out);
    const std::vector<float> expected = {
        0, 0, 0.5f, 0.5f, -0.5f, -0.5f, 32767 / 32768.0f, 32767 / 32768.0f, -1, -1};
    EXPECT_EQ(samples, expected);
}

TEST(KVAudioResampleHandle, OnlyWholeFramesAreConverted) {
    struct Case {
        void (*setUp)(Handle&);
        int inBytes;
        int outBytes;
    };
    const Case cases[] = {
        {setUpCast, 0, 0},
        {setUpCast, 7, 0},
        {setUpCast, 8 * 3 + 5, 4 * 3},
        {setUpCast, 3840, 1920},  // one granule of the encoder
        {setUpMicrophone44, 1, 0},
        {setUpMicrophone44, 2 * 3 + 1, 8 * 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inBytes);
        Handle h;
        c.setUp(h);
        const auto out = h.resamplePCMData1(QByteArray(c.inBytes, '\0'));
        ASSERT_TRUE(out);
        EXPECT_EQ(out->size(), c.outBytes);
    }
}

TEST(KVAudioResampleHandle, UnsupportedFormatsLeaveNoConverter) {
    Handle h;
    h.initWithInputSampleRate(44100, 2, 24, Handle::kFormatInteger, 44100, 2, 16,
                              Handle::kFormatInteger);
    EXPECT_FALSE(h.hasConverter());
    EXPECT_FALSE(h.resamplePCMData1(QByteArray(12, '\0')));
    EXPECT_FALSE(h.resamplePCMData2(QByteArray(12, '\0')));

    Handle unknownCode;
    unknownCode.initWithInputSampleRate(44100, 2, 32, 7, 44100, 2, 16, Handle::kFormatInteger);
    EXPECT_EQ(unknownCode.inputFormat().mFormatFlags, 0u);
    EXPECT_FALSE(unknownCode.resamplePCMData3(QByteArray(16, '\0')));

    Handle rateChange;  // the same-rate variant cannot change the rate
    setUpMicrophone22(rateChange);
    EXPECT_FALSE(rateChange.resamplePCMData1(QByteArray(16, '\0')));
}

// A 1 kHz tone at 22050 Hz, fed in buffers of uneven sizes, comes out at 44100 Hz as one
// continuous tone: nothing repeated or lost at the buffer seams.
TEST(KVAudioResampleHandle, RateConversionJoinsBuffersWithoutSeams) {
    constexpr double kTone = 1000;
    constexpr double kAmplitude = 0.5;
    constexpr int kInFrames = 22050;
    std::vector<std::int16_t> tone(kInFrames);
    for (int i = 0; i < kInFrames; ++i)
        tone[i] =
            std::int16_t(std::lrint(kAmplitude * 32767 * std::sin(2 * M_PI * kTone * i / 22050)));
    const QByteArray input = bytesOf(tone);

    Handle chunked;
    setUpMicrophone22(chunked);
    QByteArray joined;
    const int sizes[] = {441, 100, 1, 2048, 353, 882};  // frames per buffer, repeated
    int frame = 0;
    for (int k = 0; frame < kInFrames; ++k) {
        const int n = std::min(sizes[k % std::size(sizes)], kInFrames - frame);
        const auto out = chunked.resamplePCMData2(input.mid(frame * 2, n * 2));
        ASSERT_TRUE(out);
        joined += *out;
        frame += n;
    }

    // Twice the frames, less what the filter still holds.
    const qsizetype outFrames = joined.size() / 8;
    EXPECT_LE(outFrames, 2 * kInFrames);
    EXPECT_GE(outFrames, 2 * kInFrames - 128);

    const auto left = test::floatChannel(joined, 2, 0);
    const auto right = test::floatChannel(joined, 2, 1);
    EXPECT_EQ(left, right);
    const std::vector<double> settled(left.begin() + 256, left.end());
    EXPECT_NEAR(test::dominantFrequency(settled, 44100), kTone, 2);
    EXPECT_NEAR(test::rms(settled), kAmplitude / std::sqrt(2.0), 0.02);
    // A sine moves at most 2*pi*f/rate of its amplitude from one sample to the next: a repeated or
    // missing piece would jump further.
    const double maxStep = kAmplitude * 2 * M_PI * kTone / 44100 * 1.1;
    for (std::size_t i = 1; i < settled.size(); ++i)
        ASSERT_LE(std::fabs(settled[i] - settled[i - 1]), maxStep) << "at " << i;

    // And it is the same sound as the whole input converted at once.
    Handle whole;
    setUpMicrophone22(whole);
    const auto once = whole.resamplePCMData2(input);
    ASSERT_TRUE(once);
    const auto reference = test::floatChannel(*once, 2, 0);
    const std::size_t common = std::min(reference.size(), left.size());
    ASSERT_GT(common, std::size_t(2 * kInFrames - 256));
    for (std::size_t i = 0; i < common; ++i)
        ASSERT_NEAR(left[i], reference[i], 1e-5) << "at " << i;
}
