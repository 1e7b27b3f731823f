/*
 * Forces a key frame while a configuration packet is pending, a request stands, or the interval
 * since the last forced one has passed.
 */
#include "mirroring/KeyFramePolicy.h"

namespace kavora {

bool KeyFramePolicy::decide(std::uint64_t nowMs) {
    const std::int64_t interval = idrInterval_;
    const bool force = firstFrame_ || idrReq_ != 0 ||
                       (interval > 0 && nowMs - idrTime_ >= static_cast<std::uint64_t>(interval));
    if (force) {
        firstFrame_ = true;
        idrTime_ = nowMs;
    }
    return force;
}

}  // namespace kavora
