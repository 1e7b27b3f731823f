#include "mirroring/RepeatSharpening.h"

#include <gtest/gtest.h>

#include <string>

namespace kavora {
namespace {

struct Step {
    bool same, keyFrame, unchanged;
};

// At 3 frames a second: a second's worth is three repeats.
TEST(RepeatSharpening, RepeatsSharpenForASecondThenCodeAsUnchanged) {
    const Step steps[] = {
        {false, true, false},  // the first picture, a key frame
        {true, false, false},  // three sharpening repeats
        {true, false, false},  {true, false, false},  {true, false, true},  // then unchanged
        {true, false, true},   {true, true, false},  // a key frame starts the picture afresh: coded
                                                     // in full
        {true, false, false},                        // and sharpened again
        {true, false, false},  {true, false, false},  {true, false, true},
        {false, false, false},                         // a new picture is never unchanged
        {true, false, false},  {false, false, false},  // nor one that changes before its sharpening
                                                       // ended
        {true, false, false},  {true, false, false},  {true, false, false},
        {true, false, true},
    };
    RepeatSharpening sharpening(3);
    int i = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE("step " + std::to_string(i++));
        EXPECT_EQ(sharpening.unchanged(s.same, s.keyFrame), s.unchanged);
    }
}

TEST(RepeatSharpening, ARateBelowOneStillSharpensOnce) {
    RepeatSharpening sharpening(0);
    EXPECT_FALSE(sharpening.unchanged(false, false));
    EXPECT_FALSE(sharpening.unchanged(true, false));
    EXPECT_TRUE(sharpening.unchanged(true, false));
}

}  // namespace
}  // namespace kavora
