#pragma once
// Pictures of one rectangle of the screen, grabbed on demand with the pointer drawn in. A source
// is made, used and destroyed on one thread (the capture thread).
#include <QRect>
#include <QString>
#include <cstdint>
#include <optional>

namespace kavora {

class ScreenSource {
public:
    struct Frame {
        const std::uint8_t* bgra = nullptr;
        int width = 0;
        int height = 0;
        int stride = 0;  // bytes per line
        std::int64_t captureMs = 0;
    };
    virtual ~ScreenSource() = default;
    // Prepares grabs of region (root-window pixels); false when the display cannot be used.
    virtual bool start(const QRect& region) = 0;
    virtual void stop() = 0;
    // Whether the region or the pointer changed since the last grab (true before the first).
    virtual bool hasNewFrame() = 0;
    // Grabs the region; the frame stays valid until the next grab, start or stop.
    virtual std::optional<Frame> grab() = 0;
    // Why start or grab failed last.
    virtual QString lastError() const = 0;
};

}  // namespace kavora
