/*
 * Shares one rectangle between threads: the mutex covers the whole copy in and out, so a reader
 * never gets half-updated coordinates.
 */
#include "core/VirtualDisplayRect.h"

#include <mutex>

namespace kavora::KavoraGlobal {
namespace {
std::mutex& rectLock() {
    static std::mutex lock;
    return lock;
}
QRect& storedRect() {
    static QRect rect;
    return rect;
}
}  // namespace

void setVirtualDisplayRect(const QRect& rect) {
    std::lock_guard guard(rectLock());
    storedRect() = rect;
}

QRect getVirtualDisplayRect() {
    std::lock_guard guard(rectLock());
    return storedRect();
}

}  // namespace kavora::KavoraGlobal
