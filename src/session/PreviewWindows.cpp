/*
 * Keeps at most one controller per orientation and replaces it when a preview starts. A start
 * picks the slot from the global rotation, retires the controller in it and has a new one show its
 * window and preview the chosen device. A turn of the receiver closes the unfitting window and,
 * after a delay, either starts afresh or shows a hidden window again. Replaced and released
 * controllers pass through retire(), which puts off their destruction.
 */
#include "session/PreviewWindows.h"

#include <QWidget>

#include "core/KavoraGlobal.h"
#include "core/Logger.h"
#include "core/Timings.h"
#include "platform/MainQueue.h"
#include "preview/HostPreviewWindowController.h"

namespace kavora {

PreviewWindows::PreviewWindows(Factory factory) : factory_(std::move(factory)) {
    if (!factory_) {
        factory_ = [](bool portrait) -> std::unique_ptr<HostPreviewWindowController> {
            if (portrait) return std::make_unique<VerticalHostPreviewWindowController>();
            return std::make_unique<HostPreviewWindowController>();
        };
    }
    resetStartPreviewFlagTimer_.setSingleShot(true);
    connect(&resetStartPreviewFlagTimer_, &QTimer::timeout, this,
            [this] { isStartPreviewFlag_ = false; });
}

// Defined here because the header only forward-declares the controller, and unique_ptr needs the
// complete type to delete it.
PreviewWindows::~PreviewWindows() = default;

void PreviewWindows::startIfpOperator() {
    // The flag goes up before the device and rotation checks, so it is set even when no window
    // opens; a second start restarts the full period.
    isStartPreviewFlag_ = true;
    resetStartPreviewFlagTimer_.start(int(Timings::current().previewStartFlag));
    const DevicePtr device = KavoraGlobal::getChoseDevice();
    if (!device) return;
    const std::int64_t rotation = KavoraGlobal::getServerRotation();
    std::unique_ptr<HostPreviewWindowController>* slot = nullptr;
    bool portrait = false;
    if (rotation == 0 || rotation == 180) {
        slot = &landscape_;
    } else if (rotation == 90 || rotation == 270) {
        slot = &portrait_;
        portrait = true;
    } else {
        KVLogInfo("server rotation error!");
        return;
    }
    retire(std::move(*slot));
    *slot = factory_(portrait);
    (*slot)->showWindow();
    (*slot)->startPreview(device->mHostIp());
}

void PreviewWindows::serverRotationChangedOperatePack(std::int64_t rotation) {
    KVLogInfo("here enter server rotation change:{}", rotation);
    if (!KavoraGlobal::getIsHostPreview()) return;
    const int delay = int(Timings::current().previewSwapDelay);
    if (rotation == 0 || rotation == 180) {
        if (portrait_) {
            // close() can lead to releaseWindows(), which empties portrait_; retire() accepts null
            // for that case.
            portrait_->close();
            retire(std::move(portrait_));
        }
        // A new start reads the global rotation, not this argument, so the global must hold the
        // new value when the delay ends.
        QTimer::singleShot(delay, this, [this] { changeToHostPreview(); });
    } else if (rotation == 90 || rotation == 270) {
        if (landscape_) {
            landscape_->close();
            retire(std::move(landscape_));
        }
        QTimer::singleShot(delay, this, [this] { changeToVerticalHostPreview(); });
    } else {
        KVLogInfo("get server rotation error!");
    }
}

void PreviewWindows::changeToHostPreview() {
    if (!landscape_) {
        startIfpOperator();
    } else if (landscape_->window() && !landscape_->window()->isVisible()) {
        landscape_->showWindow();
    }
}

void PreviewWindows::changeToVerticalHostPreview() {
    if (!portrait_) {
        startIfpOperator();
    } else if (portrait_->window() && !portrait_->window()->isVisible()) {
        portrait_->showWindow();
    }
}

void PreviewWindows::releaseWindows() {
    retire(std::move(landscape_));
    retire(std::move(portrait_));
}

void PreviewWindows::closeWindows() {
    if (landscape_) landscape_->close();
    if (portrait_) portrait_->close();
}

// A controller may be closing itself right now: it goes on the next turn of the event loop.
void PreviewWindows::retire(std::unique_ptr<HostPreviewWindowController> window) {
    if (!window) return;
    // The queued empty closure shares ownership, so the controller outlives this call; shared_ptr
    // also keeps the lambda copyable.
    std::shared_ptr<HostPreviewWindowController> old(std::move(window));
    MainQueue::async([old] {});
}

}  // namespace kavora
