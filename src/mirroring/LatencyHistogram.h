#pragma once
// Counts of durations in 100-microsecond buckets up to 200 ms (longer ones in the last bucket),
// recorded from any thread without a lock. A reader takes counts() at two moments and asks for a
// percentile of the difference, so that a window of a run can be judged on its own.
#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace kavora {

class LatencyHistogram {
public:
    static constexpr int kBucketUs = 100;
    static constexpr int kBuckets = 2001;  // the last one: 200 ms and longer

    void record(std::int64_t us) {
        const std::int64_t bucket = us < 0 ? 0 : us / kBucketUs;
        counts_[static_cast<std::size_t>(bucket < kBuckets ? bucket : kBuckets - 1)].fetch_add(
            1, std::memory_order_relaxed);
    }

    std::vector<std::uint64_t> counts() const {
        std::vector<std::uint64_t> out(kBuckets);
        for (int i = 0; i < kBuckets; ++i)
            out[std::size_t(i)] = counts_[std::size_t(i)].load(std::memory_order_relaxed);
        return out;
    }

    // The upper edge (in microseconds) of the bucket holding the p-th percentile (0 < p <= 100)
    // of later - earlier; 0 when nothing was recorded between them.
    static std::int64_t percentileUs(const std::vector<std::uint64_t>& earlier,
                                     const std::vector<std::uint64_t>& later, double p) {
        std::uint64_t total = 0;
        for (std::size_t i = 0; i < later.size(); ++i)
            total += later[i] - (i < earlier.size() ? earlier[i] : 0);
        if (total == 0) return 0;
        const auto wanted = static_cast<std::uint64_t>(double(total) * p / 100.0 + 0.999999);
        std::uint64_t seen = 0;
        for (std::size_t i = 0; i < later.size(); ++i) {
            seen += later[i] - (i < earlier.size() ? earlier[i] : 0);
            if (seen >= wanted) return std::int64_t(i + 1) * kBucketUs;
        }
        return std::int64_t(later.size()) * kBucketUs;
    }

private:
    std::array<std::atomic<std::uint64_t>, kBuckets> counts_{};
};

}  // namespace kavora
