/*
 * Hands out attempt numbers from one process-wide count of losses.
 */
#include "session/RecastPolicy.h"

namespace kavora::RecastPolicy {
namespace {

int gRecastAttempts = 0;

}  // namespace

std::optional<int> nextAttempt() {
    // The count rises even past the limit: losses 1 to 5 return 1 to 5, the sixth returns none.
    const int lost = gRecastAttempts++;
    if (lost >= kMaxRecastAttempts) return std::nullopt;
    return lost + 1;
}

void reset() {
    gRecastAttempts = 0;
}

int recastAttemptCount() {
    return gRecastAttempts;
}

void setRecastAttemptCount(int count) {
    gRecastAttempts = count;
}

}  // namespace kavora::RecastPolicy
