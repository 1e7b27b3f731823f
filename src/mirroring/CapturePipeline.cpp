/*
 * Runs the picture path of a cast on two threads: loop() paces the ticks, grabs or repeats a
 * picture and converts it, and encodeLoop() encodes it and sends the packets through the delegate.
 * They meet in one slot, pending_ under encodeLock_, and encodeWake_ signals both its filling and
 * its emptying. The screen source and the last grabbed picture survive from run to run, while the
 * encoder and its thread belong to a single run. On stop the capture thread joins the encoding
 * thread and then flushes the encoder itself.
 */
#include "mirroring/CapturePipeline.h"

#include <chrono>

#include "core/KavoraGlobal.h"
#include "core/Logger.h"
#include "mirroring/H264Packet.h"
#include "mirroring/KeyFramePolicy.h"
#include "mirroring/MirrorPacket.h"
#include "mirroring/RepeatSharpening.h"
#include "mirroring/StillScreenRepeat.h"
#include "platform/ThreadName.h"

namespace kavora {

CapturePipeline::CapturePipeline(std::function<std::unique_ptr<ScreenSource>()> makeSource,
                                 CapturePipelineDelegate* delegate, KeyFramePolicy* policy)
    : makeSource_(std::move(makeSource)), delegate_(delegate), policy_(policy) {}

CapturePipeline::~CapturePipeline() {
    // The capture thread uses source_, so it must have ended before the source goes.
    stop();
    source_.reset();
}

void CapturePipeline::start(Run run) {
    // Once the old thread is joined, the new one can take over source_, kept_ and key_ without a
    // lock. Assigning to a thread_ that is still joinable would terminate the process.
    stop();
    {
        std::lock_guard guard(lock_);
        stopping_ = false;
    }
    thread_ = std::thread([this, run = std::move(run)]() mutable { loop(std::move(run)); });
}

void CapturePipeline::stop() {
    // A thread that ended by itself after captureFailed() is still joinable and is joined here.
    // The capture thread cannot join itself, so captureFailed() must not call stop() directly.
    if (!thread_.joinable()) return;
    {
        // Set under the lock, so the loop cannot miss it between testing the flag and going to
        // sleep.
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void CapturePipeline::loop(Run run) {
    setCurrentThreadName("videoData");
    if (!source_ && makeSource_) source_ = makeSource_();
    // A run with the same rectangle, such as one that changes only the encoded size, goes on with
    // the running source and the kept picture.
    if (run.region != sourceRegion_ || !source_) {
        kept_.reset();  // a picture of another rectangle is never repeated
        // Cleared before the attempt, so that after a failed start the next run does not take the
        // source for a running one.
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
    {
        // The encoder is local to this thread; other threads read this copy of its name.
        std::lock_guard nameGuard(nameLock_);
        encoderName_ = encoder->name();
    }
    KVSysLog("VideoDisplaySession start screen capture");
    KVLogInfo("capture {},{} {}x{} -> {} x {} at {} fps with {}", run.region.x(), run.region.y(),
              run.region.width(), run.region.height(), run.encoder.width, run.encoder.height,
              run.encoder.fps, encoder->name());
    {
        std::lock_guard guard(encodeLock_);
        pending_.reset();
        encoding_ = false;
        encodeStopping_ = false;
    }
    // The thread borrows the encoder by plain pointer, which holds because loop() joins it before
    // the encoder is destroyed.
    std::thread encodeThread(
        [this, e = encoder.get(), fps = run.encoder.fps] { encodeLoop(e, fps); });

    // At least 1, so the division below is defined; 30 fps gives a period of 33333333 ns.
    const int fps = std::max(run.encoder.fps, 1);
    const auto period = std::chrono::nanoseconds(1000000000LL / fps);
    StillScreenRepeat still(fps);
    // The kept picture converted by this run's encoder, for repeats.
    std::shared_ptr<const EncoderPicture> keptConverted;
    int convertErrors = 0;
    auto convert = [&](const ScreenSource::Frame& frame) {
        QString error;
        auto converted =
            encoder->convert({frame.bgra, frame.width, frame.height, frame.stride}, &error);
        if (!converted && ++convertErrors == 1) KVLogError("frame not converted: {}", error);
        return converted;
    };
    auto next = Clock::now();
    std::unique_lock guard(lock_);
    while (!stopping_) {
        next += period;
        const auto now = Clock::now();
        if (next < now) next = now;  // behind: no burst to catch up
        if (wake_.wait_until(guard, next, [this] { return stopping_; })) break;
        // Unlocked for the whole tick, so stop() can set its flag during a grab; the loop sees it
        // before the next tick.
        guard.unlock();

        if (delegate_->captureEnabled()) {
            // With a picture still waiting for the encoder, this tick waits (up to a frame time)
            // until the encoder takes it, so the rate follows the encoder, not whole ticks.
            const bool open = delegate_->frameGateOpen() && encoderIdle(period);
            if (source_->hasNewFrame()) {
                still.newFrame();
                if (open) {
                    // A picture that cannot be read is not sent.
                    const auto grabbedAt = Clock::now();
                    if (auto frame = source_->grab()) {
                        ++stats_.framesGrabbed;
                        kept_ = *frame;
                        keptConverted = convert(*frame);
                        // Only this thread fills the slot, and open has just found it empty, so
                        // this picture is accepted.
                        if (keptConverted) submit(keptConverted, grabbedAt);
                    }
                } else {
                    ++stats_.framesDropped;  // the damage stays pending for the next tick
                }
            } else if (still.tick() && kept_) {
                if (open) {
                    const auto grabbedAt = Clock::now();
                    // Empty when the kept picture comes from an earlier run or its conversion
                    // failed; later repeats submit the same converted object again.
                    if (!keptConverted) keptConverted = convert(*kept_);
                    if (keptConverted && submit(keptConverted, grabbedAt)) ++stats_.framesRepeated;
                } else {
                    ++stats_.framesDropped;
                }
            }
        }
        guard.lock();
    }
    guard.unlock();
    {
        std::lock_guard encodeGuard(encodeLock_);
        encodeStopping_ = true;
    }
    encodeWake_.notify_all();
    // The encoding thread first works off a picture still in the slot. Only after the join may
    // this thread use the encoder to flush it.
    encodeThread.join();
    std::vector<EncodedSample> samples;
    encoder->finish(&samples);
    // The flushed frames no longer have their grab times, so they add almost nothing to the
    // grab-to-send total.
    send(*encoder, samples, Clock::now());
    KVLogInfo("stop screen capture");
}

QString CapturePipeline::encoderName() const {
    std::lock_guard guard(nameLock_);
    return encoderName_;
}

// The wait also ends when the run is stopping, so the slot is tested once more: a picture still in
// it gives false, as a timeout does.
bool CapturePipeline::encoderIdle(std::chrono::nanoseconds wait) {
    std::unique_lock guard(encodeLock_);
    return encodeWake_.wait_for(guard, wait, [this] { return !pending_ || encodeStopping_; }) &&
           !pending_;
}

bool CapturePipeline::submit(std::shared_ptr<const EncoderPicture> picture,
                             Clock::time_point grabbedAt) {
    {
        std::lock_guard guard(encodeLock_);
        // The waiting picture is kept and the new one refused, not swapped in.
        if (pending_) return false;
        pending_ = std::move(picture);
        pendingGrabbedAt_ = grabbedAt;
    }
    // Both threads wait on this one condition variable, each for its own condition.
    encodeWake_.notify_all();
    return true;
}

void CapturePipeline::encodeLoop(VideoEncoder* encoder, int fps) {
    setCurrentThreadName("videoEncode");
    std::vector<EncodedSample> samples;
    RepeatSharpening sharpening(fps);
    // Held, so that a picture made later cannot be taken for it by its address.
    std::shared_ptr<const EncoderPicture> last;
    for (;;) {
        std::shared_ptr<const EncoderPicture> picture;
        Clock::time_point grabbedAt;
        {
            std::unique_lock guard(encodeLock_);
            encodeWake_.wait(guard, [this] { return encodeStopping_ || pending_; });
            // Tests the slot and not the flag, so a picture submitted just before the stop is
            // still handled.
            if (!pending_) return;  // stopping, nothing left
            picture = std::move(pending_);
            pending_.reset();
            grabbedAt = pendingGrabbedAt_;
        }
        encodeWake_.notify_all();  // a capture tick may wait for this
        // The gate again, now that the picture reaches the encoder: what was written meanwhile
        // may still wait on the stream. A still screen repeats the kept picture later.
        if (!delegate_->frameGateOpen()) {
            ++stats_.framesDropped;
            continue;
        }
        // Asked only about pictures that go on to the encoder, so one dropped at the gate does not
        // use up a key frame decision.
        const bool force = policy_->decide(mirrorTickMs());
        if (force) KVSysLog("req  idr ");
        // A repeat is recognised by its pointer, since loop() submits the same converted object
        // for it.
        const EncodeHints hints{.keyFrame = force,
                                .unchanged = sharpening.unchanged(picture == last, force)};
        last = picture;
        samples.clear();
        if (!encoder->encode(*picture, hints, &samples)) {
            // Only the first failure is logged; the count is not reset between runs.
            if (++encodeErrors_ == 1) KVLogError("frame not encoded: {}", encoder->lastError());
            continue;
        }
        send(*encoder, samples, grabbedAt);
    }
}

void CapturePipeline::send(VideoEncoder& encoder, std::vector<EncodedSample>& samples,
                           Clock::time_point grabbedAt) {
    for (const EncodedSample& sample : samples) {
        // The parameter sets go out ahead of the first frame, because a decoder needs them to read
        // it.
        if (policy_->takeFirstFrame()) {
            H264Packet config;
            config.packetizeSPS_PPS(encoder.sps(), encoder.pps());
            if (!config.data().isEmpty())
                delegate_->sendPacket(MIRROR_PACKET_SCREEN_CONFIG, config.data(), grabbedAt);
        }
        H264Packet packet(sample);
        if (packet.data().isEmpty()) continue;  // nothing readable: no empty packet
        // Tested for each frame, so a change of mode takes effect in the middle of a run, and the
        // packet type tells the receiver which form it gets.
        if (KavoraGlobal::getIsSafeMode()) {
            // The copy shares its bytes until the non-const data() detaches it, so the packet
            // itself stays unscrambled.
            QByteArray scrambled = packet.data();
            scrambleSafeModeFrame(reinterpret_cast<std::uint8_t*>(scrambled.data()),
                                  static_cast<std::size_t>(scrambled.size()), key_);
            delegate_->sendPacket(MIRROR_PACKET_SCREEN_FRAME_SCRAMBLED, scrambled, grabbedAt);
        } else {
            delegate_->sendPacket(MIRROR_PACKET_SCREEN_FRAME, packet.data(), grabbedAt);
        }
        ++stats_.framesSent;
        stats_.bytesSent += static_cast<std::uint64_t>(packet.data().size());
        // Divided by framesSent this gives the mean delay: 6000000 us over 300 frames is 20 ms.
        // Config packets enter none of these counters.
        stats_.grabToSendUsTotal += static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - grabbedAt)
                .count());
    }
}

}  // namespace kavora
