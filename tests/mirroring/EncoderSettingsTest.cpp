// Encoded sizes, encoder changes, bit rates and the range check of the receiver's requests.
#include <gtest/gtest.h>

#include "mirroring/EncoderSettings.h"
#include "mirroring/StillScreenRepeat.h"

namespace kavora {
namespace {

struct FitCase {
    QSize capture;
    QSize even;       // the capture path here rounds to even numbers
    QSize multiple8;  // as the other path would
};
const FitCase kFits[] = {
    {{2880, 1800}, {1728, 1080}, {1728, 1080}},
    {{2560, 1600}, {1728, 1080}, {1728, 1080}},  // the virtual extended display
    {{3024, 1964}, {1662, 1080}, {1664, 1080}},
    {{1440, 900}, {1440, 900}, {1440, 904}},
    {{1366, 768}, {1366, 768}, {1368, 768}},
    {{1800, 2880}, {1080, 1728}, {1080, 1728}},  // portrait fits 1080 x 1920
    {{1920, 1080}, {1920, 1080}, {1920, 1080}},
    {{3840, 2160}, {1920, 1080}, {1920, 1080}},
    {{1365, 767}, {1366, 768}, {1368, 768}},
};

TEST(EncoderSettings, EncodedSizeOfACapture) {
    for (const auto& c : kFits) {
        SCOPED_TRACE(testing::Message() << c.capture.width() << "x" << c.capture.height());
        EXPECT_EQ(fitEncodedSize(c.capture, 2), c.even);
        EXPECT_EQ(fitEncodedSize(c.capture, 8), c.multiple8);
    }
}

struct ChangeCase {
    QSize capture;
    std::int64_t width, height;
    QSize result;
};
const ChangeCase kChanges[] = {
    {{2880, 1800}, 1280, 720, {1152, 720}},
    {{2880, 1800}, 3840, 2160, {2880, 1800}},  // larger than the screen: the screen's size
    {{2880, 1800}, 2880, 1800, {2880, 1800}},  // equal area
    {{2880, 1800}, 3600, 1440, {2880, 1800}},  // equal area, other shape
    {{1800, 2880}, 1280, 720, {720, 1152}},    // portrait: the request is turned
    {{1366, 768}, 1280, 720, {1280, 720}},     // 719.6 lines round up to 720
    {{2560, 1600}, 1920, 1080, {1728, 1080}},
    {{3024, 1964}, 1920, 1080, {1662, 1080}},
};

TEST(EncoderSettings, SizeOfAnEncoderChange) {
    for (const auto& c : kChanges) {
        SCOPED_TRACE(testing::Message() << c.capture.width() << "x" << c.capture.height() << " <- "
                                        << c.width << "x" << c.height);
        EXPECT_EQ(encoderChangeSize(c.capture, c.width, c.height), c.result);
    }
}

TEST(EncoderSettings, BitRatesByEncodedHeight) {
    const EncoderRates low = encoderRates(1080, 0);
    EXPECT_EQ(low.averageBitRate, 3355443);
    EXPECT_EQ(low.dataRateLimitBytes, 1048576);
    EXPECT_EQ(low.dataRateLimitSeconds, 1);
    const EncoderRates high = encoderRates(1081, 0);
    EXPECT_EQ(high.averageBitRate, 6710886);
    EXPECT_EQ(high.dataRateLimitBytes, 2097152);
    EXPECT_EQ(encoderRates(720, 4000000).averageBitRate, 4000000);
    EXPECT_EQ(encoderRates(1600, -3).averageBitRate, 6710886);
}

TEST(EncoderSettings, RequestsAreRangeChecked) {
    struct Case {
        std::int64_t width, height, fps, bitrate;
        bool accepted;
        std::int64_t checkedFps, checkedBitrate;
    };
    const Case cases[] = {
        {1280, 720, 30, 0, true, 30, 0},
        {1280, 720, -5, 0, true, 20, 0},  // below 1: the default frame rate
        {1280, 720, 240, 0, true, 60, 0},
        {1280, 720, 30, -5, true, 30, 0},
        {1280, 720, 30, 1, true, 30, kMinBitrate},
        {1280, 720, 30, 999999999999, true, 30, kMaxBitrate},
        {1281, 721, 30, 5000000, true, 30, 5000000},  // odd: rounded later
        {64, 8192, 30, 0, true, 30, 0},               // both limits are in range
        {32, 720, 30, 0, false, 0, 0},
        {1280, 63, 30, 0, false, 0, 0},
        {100000, 720, 30, 0, false, 0, 0},
        {1280, -720, 30, 0, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const auto size = checkedEncoderSize(c.width, c.height, c.fps, c.bitrate);
        ASSERT_EQ(size.has_value(), c.accepted);
        if (!c.accepted) continue;
        EXPECT_EQ(size->width, c.width);
        EXPECT_EQ(size->height, c.height);
        EXPECT_EQ(size->fps, c.checkedFps);
        EXPECT_EQ(size->bitrate, c.checkedBitrate);
    }
}

TEST(StillScreenRepeat, RepeatsFromTheThirdTickAfterTheLastNewPicture) {
    StillScreenRepeat at20(20);
    at20.newFrame();
    std::vector<bool> ticks;
    for (int i = 0; i < 5; ++i)
        ticks.push_back(at20.tick());
    EXPECT_EQ(ticks, (std::vector<bool>{false, false, true, true, true}));
    at20.newFrame();  // a new picture stops the repeats until two ticks pass again
    EXPECT_FALSE(at20.tick());
    EXPECT_FALSE(at20.tick());
    EXPECT_TRUE(at20.tick());

    StillScreenRepeat at60(60);  // 16 ms a tick: 32 ms is reached at the third tick too
    at60.newFrame();
    EXPECT_FALSE(at60.tick());
    EXPECT_FALSE(at60.tick());
    EXPECT_TRUE(at60.tick());
}

}  // namespace
}  // namespace kavora
