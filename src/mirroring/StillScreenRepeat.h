#pragma once
// When the last picture is sent again while the screen stands still: the milliseconds since the
// last new picture are counted per frame time (1000 / fps, integer division), and once they
// reach two frame times every tick repeats the kept picture, until a new one comes. At 20 fps
// that is the third tick after the last new picture and every tick after it.
#include <cstdint>

namespace kavora {

class StillScreenRepeat {
public:
    explicit StillScreenRepeat(std::int64_t fps) : frameMs_(1000 / (fps > 0 ? fps : 1)) {}
    // A new picture arrived at this tick.
    void newFrame() { captureScreenTimout_ = 0; }
    // A tick without a new picture: whether to repeat the kept one.
    bool tick() {
        const bool repeat = captureScreenTimout_ >= 2 * frameMs_;
        captureScreenTimout_ += frameMs_;
        return repeat;
    }

private:
    std::int64_t frameMs_;
    std::int64_t captureScreenTimout_ = 0;
};

}  // namespace kavora
