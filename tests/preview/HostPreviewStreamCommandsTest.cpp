#include <gtest/gtest.h>

#include "preview/HostPreviewStreamCommands.h"

using namespace kavora;

TEST(HostPreviewStreamCommands, StartAndStopTexts) {
    EXPECT_EQ(tvMirrorCommand(1), "TVMirrorStart\r\n0\r\n");
    EXPECT_EQ(tvMirrorCommand(0), "TVMirrorStop\r\n0\r\n");
    EXPECT_EQ(tvMirrorCommand(2), "");
}

TEST(HostPreviewStreamCommands, WatchdogResults) {
    using A = FirstFrameAction;
    const struct {
        long result;
        bool safeMode;
        A action;
    } cases[] = {
        {0, false, A::AllowControl}, {0, true, A::AllowControl},  {1, false, A::ResendStart},
        {2, false, A::ResendStart},  {1, true, A::Nothing},  // safe mode waits without asking again
        {2, true, A::Nothing},       {-1, false, A::CloseWindow}, {-1, true, A::CloseWindow},
        {3, false, A::Nothing},      {-2, false, A::Nothing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.result << " safe " << c.safeMode);
        EXPECT_EQ(firstFrameAction(c.result, c.safeMode), c.action);
    }
}
