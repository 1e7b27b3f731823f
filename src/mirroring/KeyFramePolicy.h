#pragma once
// When a frame is forced to be a key frame, and when a codec configuration packet goes first.
// The receiver's requests are stored on one thread and read by the capture thread per frame,
// so every value is atomic.
#include <atomic>
#include <cstdint>

namespace kavora {

class KeyFramePolicy {
public:
    // "encoder_req_idr": while nonzero every frame is a key frame.
    void setIdrReq(std::int64_t value) { idrReq_ = value; }
    std::int64_t idrReq() const { return idrReq_; }
    // "encoder_i_interval": a key frame at least this often (ms); 0 or less: none.
    void setIdrInterval(std::int64_t ms) { idrInterval_ = ms; }
    std::int64_t idrInterval() const { return idrInterval_; }

    // At every capture start: the next output is preceded by a codec configuration packet.
    void setFirstFrame() { firstFrame_ = true; }
    bool firstFrame() const { return firstFrame_; }
    // Taken by the packet writer: true once after setFirstFrame or a forced key frame.
    bool takeFirstFrame() { return firstFrame_.exchange(false); }

    // For a frame that passed the gate at nowMs: whether to force a key frame. A forced one sets
    // firstFrame and the time of the last forced key frame.
    bool decide(std::uint64_t nowMs);
    std::uint64_t idrTime() const { return idrTime_; }

private:
    std::atomic<std::int64_t> idrReq_{0};
    std::atomic<std::int64_t> idrInterval_{0};
    std::atomic<std::uint64_t> idrTime_{0};
    std::atomic<bool> firstFrame_{false};
};

}  // namespace kavora
