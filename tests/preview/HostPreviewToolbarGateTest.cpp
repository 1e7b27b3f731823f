#include <gtest/gtest.h>

#include "preview/HostPreviewToolbarGate.h"

using namespace kavora;

TEST(HostPreviewToolbarGate, TheMirrorModeDecidesUnderMasterControl) {
    using D = ToolbarGateDecision;
    const struct {
        bool masterControl;
        int mirrorMode;
        D decision;
    } cases[] = {
        {true, 0, D::CloseWindow}, {true, 1, D::Proceed}, {true, 2, D::Warn},
        {true, 3, D::Proceed},     {true, 4, D::Nothing}, {true, -1, D::Nothing},
        {false, 0, D::Proceed},  // without master control the mode does not count
        {false, 2, D::Proceed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.masterControl << " mode " << c.mirrorMode);
        EXPECT_EQ(toolbarGateDecision(c.masterControl, c.mirrorMode), c.decision);
    }
}

TEST(HostPreviewToolbarGate, PortraitWindowSize) {
    const struct {
        double screenHeight, menuBar;
        PortraitWindowSize size;
    } cases[] = {
        {1080, 24, {589, 1048}},    // 1072 - 24; 1048 * 9 / 16 = 589.5 truncated
        {1080, 0, {603, 1072}},     // 1080 is not a multiple of 16
        {1440, 25.5, {795, 1414}},  // the menu bar's fraction is truncated away
        {768, 0, {432, 768}},
        {10, 24, {0, 0}},  // smaller than the menu bar: no size, never negative
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screenHeight);
        EXPECT_EQ(portraitWindowSize(c.screenHeight, c.menuBar), c.size);
    }
}
