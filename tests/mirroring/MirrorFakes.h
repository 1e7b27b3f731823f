#pragma once
// Stand-ins for the screen and the virtual display in mirroring tests: a screen whose pictures
// come from a pattern that changes while the test says so, and a virtual display that is a
// rectangle of a large test screen and reports itself switched on after a delay; what ffprobe
// reads of a stream; encoder changes as the receiver asks for them.
#include <QByteArray>
#include <QRect>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "mirroring/EncoderSettings.h"
#include "platform/ScreenSource.h"
#include "platform/VirtualDisplayProvider.h"

namespace kavora::test {

// Shared between the test and the source that runs on the capture thread.
struct FakeScreenControl {
    std::atomic<bool> changing{true};    // every tick has a new picture
    std::atomic<bool> failStart{false};  // start() fails
    std::atomic<bool> failGrab{false};   // grab() gives nothing
    std::atomic<bool> noise{false};      // pictures of random pixels (large frames)
    std::atomic<int> starts{0};
    std::atomic<int> grabs{0};
    std::atomic<int> lastRegionWidth{0};
    std::atomic<int> lastRegionHeight{0};
};

class FakeScreenSource : public ScreenSource {
public:
    explicit FakeScreenSource(std::shared_ptr<FakeScreenControl> control)
        : control_(std::move(control)) {}
    bool start(const QRect& region) override;
    void stop() override {}
    bool hasNewFrame() override { return fresh_ || control_->changing; }
    std::optional<Frame> grab() override;
    QString lastError() const override { return QStringLiteral("fake failure"); }

private:
    std::shared_ptr<FakeScreenControl> control_;
    QRect region_;
    std::vector<std::uint8_t> pixels_;
    bool fresh_ = true;
    int frameNumber_ = 0;
    std::uint32_t seed_ = 2463534242u;
};

class RegionVirtualDisplayProvider : public VirtualDisplayProvider {
public:
    // region: where the display lies on the test screen; enableAfterMs: when it is switched on.
    RegionVirtualDisplayProvider(QRect region, int enableAfterMs, bool canCreate = true)
        : region_(region), delayMs_(enableAfterMs), canCreate_(canCreate) {}
    ~RegionVirtualDisplayProvider() override { destroy(); }
    bool create(int width, int height, bool apply, QString* error) override;
    void destroy() override;
    std::uint32_t displayId() const override { return made_ ? 0x1234 : 0; }
    QRect rect() const override { return made_ ? region_ : QRect(); }
    void setEnabledHandler(std::function<void()> handler) override;

private:
    QRect region_;
    int delayMs_;
    bool canCreate_;
    std::atomic<bool> made_{false};
    std::atomic<bool> cancel_{false};
    std::thread timer_;
    std::mutex lock_;
    std::function<void()> handler_;
};

// A decoded frame as ffprobe reports it.
struct ProbedFrame {
    int width = 0;
    int height = 0;
    bool keyFrame = false;
};
// Every frame of an H.264 file, decoded by ffprobe; none when ffprobe is missing or fails.
std::vector<ProbedFrame> probeFrames(const QString& h264Path, QString* errors = nullptr);
// The NAL unit types of an Annex-B payload.
std::vector<int> nalTypes(const QByteArray& annexB);

// An encoder change of the size, frame rate and bit rate only, checked as the mirroring control
// client checks the receiver's values (a refused size leaves none).
inline EncoderRequest sizeChange(std::int64_t width, std::int64_t height, std::int64_t fps,
                                 std::int64_t bitrate = 0) {
    return EncoderRequest{std::nullopt, std::nullopt,
                          checkedEncoderSize(width, height, fps, bitrate)};
}

}  // namespace kavora::test
