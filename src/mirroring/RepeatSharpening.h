#pragma once
// How a picture sent again is coded. While the screen stands still, the first repeats after a
// new picture (or after a key frame, which starts the picture afresh at the receiver) are coded
// as usual, so that the encoder spends the stream's bit rate sharpening the picture; after one
// second's worth of them, each repeat is coded as "nothing changed", which costs the encoder
// almost nothing and the stream a few bytes.
#include <algorithm>

namespace kavora {

class RepeatSharpening {
public:
    explicit RepeatSharpening(int fps) : refining_(std::max(fps, 1)) {}
    // For each picture about to be encoded: same, the very picture encoded last; keyFrame, coded
    // as an IDR. Whether to code it as unchanged.
    bool unchanged(bool same, bool keyFrame) {
        if (!same || keyFrame) {
            left_ = refining_;
            return false;
        }
        if (left_ > 0) {
            --left_;
            return false;
        }
        return true;
    }

private:
    int refining_;
    int left_ = 0;
};

}  // namespace kavora
