#include "mirroring/LatencyHistogram.h"

#include <gtest/gtest.h>

namespace kavora {
namespace {

struct PercentileCase {
    const char* why;
    std::vector<std::int64_t> before;  // recorded before the window opens
    std::vector<std::int64_t> during;
    double percentile;
    std::int64_t expectedUs;  // the upper edge of the bucket
};

const PercentileCase kCases[] = {
    {"nothing in the window", {5000}, {}, 50, 0},
    {"one value: its bucket's upper edge", {}, {4250}, 50, 4300},
    {"a bucket's lower edge belongs to it", {}, {4300}, 99, 4400},
    {"the median of three", {}, {1000, 2000, 9000}, 50, 2100},
    {"p99 of ninety-nine equal values", {}, std::vector<std::int64_t>(99, 500), 99, 600},
    {"values before the window do not count", {90000, 90000, 90000}, {700}, 99, 800},
    {"negative durations count as zero", {}, {-30}, 50, 100},
    {"longer than the range: the last bucket", {}, {5000000}, 50, 200100},
};

TEST(LatencyHistogram, PercentilesOfAWindow) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        LatencyHistogram histogram;
        for (auto us : c.before)
            histogram.record(us);
        const auto start = histogram.counts();
        for (auto us : c.during)
            histogram.record(us);
        EXPECT_EQ(LatencyHistogram::percentileUs(start, histogram.counts(), c.percentile),
                  c.expectedUs);
    }
}

TEST(LatencyHistogram, TheTailIsNotHiddenByTheMedian) {
    LatencyHistogram histogram;
    for (int i = 0; i < 98; ++i)
        histogram.record(3000);
    histogram.record(15000);
    histogram.record(15000);
    const std::vector<std::uint64_t> none(LatencyHistogram::kBuckets, 0);
    EXPECT_EQ(LatencyHistogram::percentileUs(none, histogram.counts(), 50), 3100);
    EXPECT_EQ(LatencyHistogram::percentileUs(none, histogram.counts(), 99), 15100);
}

}  // namespace
}  // namespace kavora
