/*
 * Supplies the moving parts of the mirroring tests: a screen source that draws its own pictures, a
 * virtual display that reports itself enabled after a delay, and two readers for the H.264 that
 * results. The source counts calls and takes its failure switches through a shared control object.
 * The display's delay runs on a thread of its own, which destroy() cancels and joins.
 */
#include "mirroring/MirrorFakes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>
#include <cstring>

#include "support/TestUtil.h"

namespace kavora::test {

bool FakeScreenSource::start(const QRect& region) {
    ++control_->starts;
    if (control_->failStart) return false;
    region_ = region;
    control_->lastRegionWidth = region.width();
    control_->lastRegionHeight = region.height();
    pixels_.assign(std::size_t(region.width()) * region.height() * 4, 0x40);
    fresh_ = true;
    return true;
}

// The frame points into pixels_, so it holds only until the next grab() or start() overwrites or
// reallocates them.
std::optional<ScreenSource::Frame> FakeScreenSource::grab() {
    ++control_->grabs;
    if (control_->failGrab) return std::nullopt;
    fresh_ = false;
    // A bright bar that moves one step per picture over a dark background.
    const int w = region_.width(), h = region_.height();
    if (control_->noise) {
        for (auto& p : pixels_) {
            // Xorshift state carries on from picture to picture, so each differs; a seed of 0
            // would stay 0.
            seed_ ^= seed_ << 13;
            seed_ ^= seed_ >> 17;
            seed_ ^= seed_ << 5;
            p = static_cast<std::uint8_t>(seed_);
        }
        return Frame{pixels_.data(), region_.width(), region_.height(), region_.width() * 4, 0};
    }
    std::memset(pixels_.data(), 0x40, pixels_.size());
    // The bar moves 8 pixels per picture and wraps: at width 640 it is back at 0 after 80
    // pictures.
    const int bar = (frameNumber_++ * 8) % std::max(w, 1);
    for (int y = 0; y < h; ++y)
        for (int x = bar; x < std::min(w, bar + 16); ++x)
            std::memset(&pixels_[(std::size_t(y) * w + x) * 4], 0xe0, 3);
    return Frame{pixels_.data(), w, h, w * 4, 0};
}

bool RegionVirtualDisplayProvider::create(int, int, bool apply, QString* error) {
    if (!canCreate_) {
        if (error) *error = QStringLiteral("this test screen makes no virtual display");
        return false;
    }
    // Joins any earlier timer first, since assigning to a joinable std::thread ends the program.
    // It also sets cancel_, hence the reset below.
    destroy();
    made_ = true;
    if (!apply) return true;
    cancel_ = false;
    timer_ = std::thread([this] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs_);
        while (!cancel_ && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (cancel_) return;
        std::lock_guard guard(lock_);
        // Runs on the timer thread under the lock, so a handler must not call destroy(), which
        // would join its own thread.
        if (handler_) handler_();
    });
    return true;
}

void RegionVirtualDisplayProvider::destroy() {
    cancel_ = true;
    if (timer_.joinable()) timer_.join();
    made_ = false;
}

void RegionVirtualDisplayProvider::setEnabledHandler(std::function<void()> handler) {
    std::lock_guard guard(lock_);
    handler_ = std::move(handler);
}

std::vector<ProbedFrame> probeFrames(const QString& h264Path, QString* errors) {
    QString output;
    const int rc = runProgram("ffprobe",
                              {"-v", "error", "-f", "h264", "-show_frames", "-show_entries",
                               "frame=width,height,key_frame", "-of", "json", h264Path},
                              &output, 60000);
    std::vector<ProbedFrame> frames;
    const int json = output.indexOf('{');
    // Text ahead of the first brace is taken as ffprobe's errors; without any, a failed run
    // returns its whole output.
    if (errors) *errors = json > 0 ? output.left(json) : (rc == 0 ? QString() : output);
    const QJsonDocument doc = QJsonDocument::fromJson(output.mid(std::max(json, 0)).toUtf8());
    for (const QJsonValue& v : doc.object().value("frames").toArray()) {
        const QJsonObject o = v.toObject();
        frames.push_back({o.value("width").toInt(), o.value("height").toInt(),
                          o.value("key_frame").toInt() == 1});
    }
    return frames;
}

std::vector<int> nalTypes(const QByteArray& annexB) {
    std::vector<int> types;
    for (qsizetype i = 0; i + 4 < annexB.size(); ++i) {
        if (annexB[i] == 0 && annexB[i + 1] == 0 && annexB[i + 2] == 0 && annexB[i + 3] == 1) {
            // The low five bits are the type: 0x67 gives 7, 0x65 gives 5. Only four-byte start
            // codes are counted.
            types.push_back(static_cast<std::uint8_t>(annexB[i + 4]) & 0x1f);
            i += 3;
        }
    }
    return types;
}

}  // namespace kavora::test
