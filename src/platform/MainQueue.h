#pragma once
// The main thread's queue: work hops here for every window change.
#include <functional>

namespace kavora::MainQueue {

void async(std::function<void()> fn);
void after(int ms, std::function<void()> fn);
bool isCurrent();
// Runs fn on the main thread and waits; inline when already there. Never call it from a queue
// that the main thread may be waiting on.
void sync(const std::function<void()>& fn);

}  // namespace kavora::MainQueue
