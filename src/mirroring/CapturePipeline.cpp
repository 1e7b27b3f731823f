#include "mirroring/CapturePipeline.h"

#include <pthread.h>

#include <chrono>

#include "core/KavoraGlobal.h"
#include "core/Logger.h"
#include "mirroring/H264Packet.h"
#include "mirroring/KeyFramePolicy.h"
#include "mirroring/MirrorPacket.h"
#include "mirroring/StillScreenRepeat.h"

namespace kavora {

CapturePipeline::CapturePipeline(std::function<std::unique_ptr<ScreenSource>()> makeSource,
                                 CapturePipelineDelegate* delegate, KeyFramePolicy* policy)
    : makeSource_(std::move(makeSource)), delegate_(delegate), policy_(policy) {}

CapturePipeline::~CapturePipeline() {
    stop();
    source_.reset();
}

void CapturePipeline::start(Run run) {
    stop();
    {
        std::lock_guard guard(lock_);
        stopping_ = false;
    }
    thread_ = std::thread([this, run = std::move(run)]() mutable { loop(std::move(run)); });
}

void CapturePipeline::stop() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void CapturePipeline::loop(Run run) {
    pthread_setname_np(pthread_self(), "videoData");
    if (!source_) source_ = makeSource_();
    if (run.region != sourceRegion_ || !source_) {
        kept_.reset();  // a picture of another rectangle is never repeated
        sourceRegion_ = QRect();
        if (!source_ || !source_->start(run.region)) {
            KVLogError("ERROR - startScreenCapture error {}: {}", -1,
                       source_ ? source_->lastError() : QStringLiteral("no screen source"));
            delegate_->captureFailed();
            return;
        }
        sourceRegion_ = run.region;
    }
    key_ = run.safeModeKey;
    std::unique_ptr<VideoEncoder> encoder = run.makeEncoder(run.encoder);
    if (!encoder) {
        delegate_->captureFailed();
        return;
    }
    KVSysLog("VideoDisplaySession start screen capture");
    KVLogInfo("capture {},{} {}x{} -> {} x {} at {} fps with {}", run.region.x(), run.region.y(),
              run.region.width(), run.region.height(), run.encoder.width, run.encoder.height,
              run.encoder.fps, encoder->name());

    const int fps = std::max(run.encoder.fps, 1);
    const auto period = std::chrono::nanoseconds(1000000000LL / fps);
    StillScreenRepeat still(fps);
    // Whether this run's encoder holds the kept picture already converted.
    bool keptEncoded = false;
    auto next = std::chrono::steady_clock::now();
    std::unique_lock guard(lock_);
    while (!stopping_) {
        next += period;
        const auto now = std::chrono::steady_clock::now();
        if (next < now) next = now;  // behind: no burst to catch up
        if (wake_.wait_until(guard, next, [this] { return stopping_; })) break;
        guard.unlock();

        if (delegate_->captureEnabled()) {
            if (source_->hasNewFrame()) {
                still.newFrame();
                if (delegate_->frameGateOpen()) {
                    // A picture that cannot be read is not sent.
                    const auto grabbedAt = Clock::now();
                    if (auto frame = source_->grab()) {
                        ++stats_.framesGrabbed;
                        kept_ = *frame;
                        keptEncoded = encodeAndSend(*encoder, *frame, grabbedAt, false);
                    }
                } else {
                    ++stats_.framesDropped;  // the damage stays pending for the next tick
                }
            } else {
                if (still.tick() && kept_) {
                    if (delegate_->frameGateOpen()) {
                        ++stats_.framesRepeated;
                        keptEncoded = encodeAndSend(*encoder, *kept_, Clock::now(), keptEncoded);
                    } else {
                        ++stats_.framesDropped;
                    }
                }
            }
        }
        guard.lock();
    }
    guard.unlock();
    samples_.clear();
    encoder->finish(&samples_);
    send(*encoder, Clock::now());
    KVLogInfo("stop screen capture");
}

bool CapturePipeline::encodeAndSend(VideoEncoder& encoder, const ScreenSource::Frame& frame,
                                    Clock::time_point grabbedAt, bool again) {
    const bool force = policy_->decide(mirrorTickMs());
    if (force) KVSysLog("req  idr ");
    samples_.clear();
    const bool encoded = again
                             ? encoder.encodeAgain(force, &samples_)
                             : encoder.encode({frame.bgra, frame.width, frame.height, frame.stride},
                                              force, &samples_);
    if (!encoded) {
        if (++encodeErrors_ == 1) KVLogError("frame not encoded: {}", encoder.lastError());
        return false;
    }
    send(encoder, grabbedAt);
    return true;
}

void CapturePipeline::send(VideoEncoder& encoder, Clock::time_point grabbedAt) {
    for (const EncodedSample& sample : samples_) {
        if (policy_->takeFirstFrame()) {
            H264Packet config;
            config.packetizeSPS_PPS(encoder.sps(), encoder.pps());
            if (!config.data().isEmpty())
                delegate_->sendPacket(MIRROR_PACKET_SCREEN_CONFIG, config.data());
        }
        H264Packet packet(sample);
        if (packet.data().isEmpty()) continue;  // nothing readable: no empty packet
        if (KavoraGlobal::getIsSafeMode()) {
            QByteArray scrambled = packet.data();
            scrambleSafeModeFrame(reinterpret_cast<std::uint8_t*>(scrambled.data()),
                                  static_cast<std::size_t>(scrambled.size()), key_);
            delegate_->sendPacket(MIRROR_PACKET_SCREEN_FRAME_SCRAMBLED, scrambled);
        } else {
            delegate_->sendPacket(MIRROR_PACKET_SCREEN_FRAME, packet.data());
        }
        ++stats_.framesSent;
        stats_.bytesSent += static_cast<std::uint64_t>(packet.data().size());
        stats_.grabToSendUsTotal += static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - grabbedAt)
                .count());
    }
}

}  // namespace kavora
