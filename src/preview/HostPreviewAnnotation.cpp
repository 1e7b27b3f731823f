/*
 * Turns the pen and delete items and the overlay's strokes into KavoraGlobal commands on the
 * window's connection. Switching on takes two steps: sendTVPenMsg sends the start command, and
 * socketDidWriteDataWithTag sets the flag held by input_ once that write is reported. Switching
 * off clears the flag at once.
 */
#include "preview/HostPreviewAnnotation.h"

#include "core/KavoraGlobalCommands.h"
#include "preview/HostPreviewInput.h"
#include "preview/HostPreviewTouchSpace.h"

namespace kavora {

std::optional<QPointF> annotationSpacePoint(QPointF point, QSizeF overlaySize) {
    // Written as a negated comparison so that NaN is refused along with zero and negative sizes.
    // In a 640 x 360 overlay the point (320, 180) maps to (640, 360); points outside the overlay
    // are not clamped.
    if (!(overlaySize.width() > 0.0) || !(overlaySize.height() > 0.0)) return std::nullopt;
    return QPointF(point.x() * kTouchSpaceWidth / overlaySize.width(),
                   point.y() * kTouchSpaceHeight / overlaySize.height());
}

HostPreviewAnnotation::HostPreviewAnnotation(HostPreviewInput& input, Hooks hooks)
    : input_(input), hooks_(std::move(hooks)) {}

AsyncSocket* HostPreviewAnnotation::socket() const {
    return hooks_.socket ? hooks_.socket() : nullptr;
}

bool HostPreviewAnnotation::passesGate(const char* identifier) const {
    return !hooks_.toolbarGate || hooks_.toolbarGate(QString::fromLatin1(identifier));
}

void HostPreviewAnnotation::switchOff() {
    KavoraGlobal::startOrStopAnnotation(0, socket());
    input_.setAnnotation(false);
    if (hooks_.setPenImage) hooks_.setPenImage(QStringLiteral("icon_pen"));
    if (hooks_.setOverlayVisible) hooks_.setOverlayVisible(false);
}

void HostPreviewAnnotation::sendTVPenMsg() {
    if (!input_.isAllowControl()) return;
    // Tested before the gate, so a closed gate cannot keep the pen switched on.
    if (input_.isAnnotation()) {
        switchOff();
        return;
    }
    if (!passesGate("TVPen_forbid")) return;
    if (hooks_.setOverlayVisible) hooks_.setOverlayVisible(true);
    KavoraGlobal::startOrStopAnnotation(1, socket());
    if (hooks_.setPenImage) hooks_.setPenImage(QStringLiteral("icon_penSelected"));
}

void HostPreviewAnnotation::sendTVDeleteMsg() {
    if (!input_.isAllowControl() || !passesGate("TVDelete_forbid")) return;
    KavoraGlobal::clearAnnotation(socket());
}

void HostPreviewAnnotation::sendPoint(std::int32_t action, QPointF point, QSizeF overlaySize) {
    const std::optional<QPointF> mapped = annotationSpacePoint(point, overlaySize);
    if (!mapped) return;
    KavoraGlobal::sendMsgAction(action, static_cast<float>(mapped->x()),
                                static_cast<float>(mapped->y()), socket());
}

void HostPreviewAnnotation::mouseDidTouchDown(QPointF point, QSizeF overlaySize, std::int32_t color,
                                              std::int32_t size) {
    // Checked before the pen style goes out, so that no style is sent without the press that
    // belongs to it.
    if (!annotationSpacePoint(point, overlaySize)) return;
    KavoraGlobal::setAnnotationColor(color, size, socket());
    sendPoint(0, point, overlaySize);
}

void HostPreviewAnnotation::mouseDidMoved(QPointF point, QSizeF overlaySize) {
    sendPoint(2, point, overlaySize);
}

void HostPreviewAnnotation::mouseDidTouchUp(QPointF point, QSizeF overlaySize) {
    sendPoint(1, point, overlaySize);
}

void HostPreviewAnnotation::socketDidWriteDataWithTag(long tag) {
    // Other tags are ignored, as writes for other commands may be reported here too.
    if (tag == KavoraGlobal::kDrawStartTag) input_.setAnnotation(true);
}

void HostPreviewAnnotation::switchOffIfOn() {
    // switchOff clears the flag, so a second call sends nothing and runs no hook.
    if (input_.isAnnotation()) switchOff();
}

}  // namespace kavora
