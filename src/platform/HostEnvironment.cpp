#include "platform/HostEnvironment.h"

#include <mutex>

namespace kavora {
namespace {

std::mutex& environmentLock() {
    static std::mutex lock;
    return lock;
}

std::shared_ptr<const HostEnvironment>& installed() {
    static std::shared_ptr<const HostEnvironment> environment;
    return environment;
}

}  // namespace

std::shared_ptr<const HostEnvironment> hostEnvironment() {
    std::lock_guard guard(environmentLock());
    if (!installed()) installed() = makeLinuxHostEnvironment();
    return installed();
}

void setHostEnvironment(std::shared_ptr<const HostEnvironment> environment) {
    std::lock_guard guard(environmentLock());
    installed() = std::move(environment);
}

}  // namespace kavora
