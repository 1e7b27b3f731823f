/*
 * Makes and removes one virtual display through its provider and tracks whether it has been
 * switched on. The provider's handler reports through a shared flag object, and a generation
 * number ties each handler to the create() call that installed it.
 */
#include "mirroring/KVVirtualExtendDisplay.h"

#include "core/Logger.h"
#include "platform/VirtualDisplayProvider.h"

namespace kavora {

KVVirtualExtendDisplay::KVVirtualExtendDisplay(std::unique_ptr<VirtualDisplayProvider> provider)
    : provider_(std::move(provider)) {}

KVVirtualExtendDisplay::~KVVirtualExtendDisplay() {
    destory();
}

bool KVVirtualExtendDisplay::create(bool apply) {
    if (isCreateSucceed_) return true;
    enabled_->enabled = false;
    // The first create() uses generation 1, destory() moves to 2 and the next create() to 3, so a
    // late notice carrying 1 is ignored.
    const std::uint64_t generation = ++enabled_->generation;
    if (!provider_) {
        lastError_ = QStringLiteral("no virtual display on this system");
        KVLogError("virtual display cannot be made: {}", lastError_);
        return false;
    }
    // A weak pointer, not this, is captured, so a handler that runs after this object is gone
    // finds nothing and returns.
    std::weak_ptr<Flag> flag = enabled_;
    // Installed before the display is made, so that a notice arriving during creation is not
    // missed.
    provider_->setEnabledHandler([flag, generation] {
        auto f = flag.lock();
        if (!f || f->generation != generation) return;
        KVLogInfo("~~Display kCGDisplayEnabledFlag {}", f->displayId.load());
        f->enabled = true;
    });
    QString error;
    if (!provider_->create(kVirtualDisplayWidth, kVirtualDisplayHeight, apply, &error)) {
        provider_->setEnabledHandler(nullptr);
        lastError_ = error;
        KVLogError("virtual display cannot be made: {}", error);
        return false;
    }
    enabled_->displayId = provider_->displayId();
    KVLogInfo("--virtual display id = {}", provider_->displayId());
    lastError_.clear();
    isCreateSucceed_ = true;
    return true;
}

void KVVirtualExtendDisplay::destory() {
    if (!isCreateSucceed_) return;
    isCreateSucceed_ = false;
    ++enabled_->generation;
    provider_->setEnabledHandler(nullptr);
    provider_->destroy();
}

std::uint32_t KVVirtualExtendDisplay::getKVVirtualExtendDisplayId() const {
    return isCreateSucceed_ ? provider_->displayId() : 0;
}

QRect KVVirtualExtendDisplay::rect() const {
    return isCreateSucceed_ ? provider_->rect() : QRect();
}

}  // namespace kavora
