// Forced key frames, driven by a fake clock.
#include <gtest/gtest.h>

#include "mirroring/KeyFramePolicy.h"

namespace kavora {
namespace {

TEST(KeyFramePolicy, FirstFrameAfterEveryStartIsAKeyFrameWithConfiguration) {
    KeyFramePolicy policy;
    policy.setFirstFrame();
    EXPECT_TRUE(policy.decide(1000));
    EXPECT_EQ(policy.idrTime(), 1000u);
    EXPECT_TRUE(policy.takeFirstFrame());   // the configuration goes first
    EXPECT_FALSE(policy.takeFirstFrame());  // once
    EXPECT_FALSE(policy.decide(1040));
    EXPECT_FALSE(policy.decide(90000));  // no interval: key frames only by request
    policy.setFirstFrame();              // a capture restart
    EXPECT_TRUE(policy.decide(90040));
}

TEST(KeyFramePolicy, IdrRequestForcesEveryFrameUntilCleared) {
    KeyFramePolicy policy;
    policy.setIdrReq(1);
    for (std::uint64_t t = 0; t < 200; t += 50) {
        EXPECT_TRUE(policy.decide(t));
        EXPECT_TRUE(policy.takeFirstFrame());
    }
    policy.setIdrReq(0);
    EXPECT_FALSE(policy.decide(250));
}

TEST(KeyFramePolicy, IntervalForcesTheFirstFrameAtLeastThatLongAfterTheLast) {
    KeyFramePolicy policy;
    policy.setIdrInterval(3000);
    policy.setFirstFrame();
    EXPECT_TRUE(policy.decide(10000));
    policy.takeFirstFrame();
    const std::uint64_t frames[] = {10050, 12000, 12999};
    for (auto t : frames)
        EXPECT_FALSE(policy.decide(t)) << t;
    EXPECT_TRUE(policy.decide(13020));
    EXPECT_EQ(policy.idrTime(), 13020u);
    policy.takeFirstFrame();  // the forced frame's output went out behind its configuration
    EXPECT_FALSE(policy.decide(16000));
    EXPECT_TRUE(policy.decide(16020));
    policy.takeFirstFrame();
    policy.setIdrInterval(0);
    EXPECT_FALSE(policy.decide(60000));
}

}  // namespace
}  // namespace kavora
