#pragma once
// When a cast whose connection was lost is tried again: at most kMaxRecastAttempts attempts
// follow each other, and the next loss after the last attempt ends the cast. The count belongs
// to the application, not to one session screen; it starts afresh at a fresh start, a
// connection, a cancel, a stop and a disconnect (reset). Main thread only.
#include <optional>

namespace kavora::RecastPolicy {

inline constexpr int kMaxRecastAttempts = 5;

// The connection was lost (again): the number of the attempt to make now, 1 to
// kMaxRecastAttempts, or none when the cast ends instead. Counts the loss either way.
std::optional<int> nextAttempt();
void reset();
// Losses counted since the last reset.
int recastAttemptCount();
void setRecastAttemptCount(int count);

}  // namespace kavora::RecastPolicy
