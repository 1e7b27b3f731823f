/*
 * Keeps at most one preview controller for each orientation and routes the session's requests to
 * the right one. open() fills a place and closeAndDrop() empties it, while closeAll() closes the
 * windows but keeps the controllers until releaseAll().
 */
#include "preview/HostPreviewWindows.h"

#include <QWidget>

#include "core/Logger.h"
#include "platform/MainQueue.h"
#include "preview/HostPreviewWindowController.h"

namespace kavora {

HostPreviewWindows::MakeWindow HostPreviewWindows::standardWindows() {
    return [](bool portrait) -> std::unique_ptr<HostPreviewWindowController> {
        if (portrait) return std::make_unique<VerticalHostPreviewWindowController>();
        return std::make_unique<HostPreviewWindowController>();
    };
}

HostPreviewWindows::HostPreviewWindows(MakeWindow make) : make_(std::move(make)) {}

HostPreviewWindows::~HostPreviewWindows() = default;

// 0 and 180 are landscape, 90 and 270 portrait; other values, such as 45 or 360, give no answer.
std::optional<bool> HostPreviewWindows::isPortrait(std::int64_t rotation) {
    if (rotation == 0 || rotation == 180) return false;
    if (rotation == 90 || rotation == 270) return true;
    return std::nullopt;
}

HostPreviewWindowController* HostPreviewWindows::window(bool portrait) const {
    return (portrait ? portrait_ : landscape_).get();
}

void HostPreviewWindows::open(bool portrait, const QString& ip) {
    std::unique_ptr<HostPreviewWindowController>& held = slot(portrait);
    // Destroys an earlier controller of this orientation, and its window with it, without running
    // its close sequence.
    held = make_(portrait);
    held->showWindow();
    held->startPreview(ip);
}

void HostPreviewWindows::closeAndDrop(bool portrait) {
    std::unique_ptr<HostPreviewWindowController>& held = slot(portrait);
    if (!held) return;
    held->close();
    // The place is empty at once, but the queued task shares ownership, so the controller outlives
    // the close call that may still be using it. It is shared because the task must be copyable.
    std::shared_ptr<HostPreviewWindowController> closing(std::move(held));
    MainQueue::async([closing] {});
}

void HostPreviewWindows::showIfHidden(bool portrait) {
    HostPreviewWindowController* held = window(portrait);
    // A window that was not yet made, or was already deleted, is not made anew here.
    if (held && held->window() && !held->window()->isVisible()) held->showWindow();
}

void HostPreviewWindows::bringToFront(std::int64_t rotation, bool focus, const char* logText) {
    const std::optional<bool> portrait = isPortrait(rotation);
    if (!portrait) {
        KVLogInfo("{}", logText);
        return;
    }
    HostPreviewWindowController* held = window(*portrait);
    if (!held || !held->window()) return;
    held->window()->raise();
    if (focus) held->window()->activateWindow();
}

void HostPreviewWindows::closeAll() {
    if (landscape_) landscape_->close();
    if (portrait_) portrait_->close();
}

void HostPreviewWindows::releaseAll() {
    landscape_.reset();
    portrait_.reset();
}

void HostPreviewWindows::reconnect(const QString& host) {
    // Prefers the landscape preview if it is visible; otherwise takes the portrait one, visible or
    // not, which may be missing.
    HostPreviewWindowController* held =
        landscape_ && landscape_->window() && landscape_->window()->isVisible() ? landscape_.get()
                                                                                : portrait_.get();
    if (held && !held->isSocketConnected(host)) {
        // The connection comes first, as the command to start the stream is meant to go over it.
        held->initSocket();
        held->sendTvMirrorCommand(1);
    }
}

}  // namespace kavora
