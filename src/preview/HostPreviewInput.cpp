/*
 * Turns mouse, key and text events into commands for the receiver. Mouse events pass the control
 * check, are mapped to touch space and go through sendMsgToHost, which also carries Back and Home;
 * text and mapped keys go through KavoraGlobal instead. The socket is fetched from its hook for
 * each command, so a changed connection is picked up without telling this class.
 */
#include "preview/HostPreviewInput.h"

#include <chrono>

#include "core/KavoraGlobalCommands.h"
#include "core/Logger.h"
#include "platform/AsyncSocket.h"
#include "preview/HostPreviewTouchSpace.h"

namespace kavora {
namespace {

constexpr double kMoveIntervalMs = 15.0;

double steadyClockMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

QString withoutLineBreaks(QString text) {
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    return text;
}

}  // namespace

HostPreviewInput::HostPreviewInput(Hooks hooks) : hooks_(std::move(hooks)) {
    // The one hook given a default, because mouseMoved calls it without testing it; the others are
    // tested where they are used.
    if (!hooks_.clockMs) hooks_.clockMs = steadyClockMs;
}

AsyncSocket* HostPreviewInput::socket() const {
    return hooks_.socket ? hooks_.socket() : nullptr;
}

bool HostPreviewInput::passesGate(const char* identifier) const {
    return !hooks_.toolbarGate || hooks_.toolbarGate(QString::fromLatin1(identifier));
}

void HostPreviewInput::sendMsgToHost(const QByteArray& text, long tag) {
    AsyncSocket* sock = socket();
    if (!sock) return;
    sock->writeData(text, AsyncSocket::kNoTimeout, tag);
    sock->readData(AsyncSocket::kNoTimeout, tag);
}

void HostPreviewInput::sendTouch(int action, QPointF point, QSizeF viewSize) {
    const std::optional<TouchPoint> mapped = touchSpacePoint(point, viewSize);
    if (!mapped || isAnnotation_) return;
    sendMsgToHost(touchCommand(action, *mapped), kTouchCommandTag);
}

void HostPreviewInput::mouseDown(QPointF point, QSizeF viewSize) {
    if (!isAllowControl_) return;
    if (hooks_.stopWhenMouseOut) hooks_.stopWhenMouseOut();
    // Set even if sendTouch then sends nothing, so key equivalents are also claimed during a press
    // in annotation mode.
    isBeingManipulated_ = true;
    sendTouch(kTouchPress, point, viewSize);
}

void HostPreviewInput::mouseUp(QPointF point, QSizeF viewSize) {
    if (!isAllowControl_) return;
    if (hooks_.stopWhenMouseOut) hooks_.stopWhenMouseOut();
    isBeingManipulated_ = false;
    sendTouch(kTouchRelease, point, viewSize);
}

void HostPreviewInput::mouseMoved(QPointF point, QSizeF viewSize) {
    if (!isAllowControl_) return;
    const double now = hooks_.clockMs();
    // With the last accepted move at 100 ms, one at 115 is dropped and one at 116 passes.
    // anyMoveYet_ is needed because curTime_ starts at 0, and a clock near zero would otherwise
    // swallow the first move.
    if (anyMoveYet_ && now - static_cast<double>(curTime_) <= kMoveIntervalMs) return;
    anyMoveYet_ = true;
    curTime_ = static_cast<std::int64_t>(now);
    if (!isInsideView(point, viewSize)) return;
    sendTouch(kTouchMove, point, viewSize);
}

void HostPreviewInput::rightMouseUp(QPointF point, QSizeF viewSize) {
    if (!isAllowControl_) return;
    if (hooks_.stopWhenMouseOut) hooks_.stopWhenMouseOut();
    isBeingManipulated_ = false;
    const std::optional<TouchPoint> mapped = touchSpacePoint(point, viewSize);
    // The same two conditions as in sendTouch, repeated because a long press is a single command
    // of its own, sent on release.
    if (!mapped || isAnnotation_) return;
    sendMsgToHost(longPressCommand(*mapped), kTouchCommandTag);
}

bool HostPreviewInput::performKeyEquivalent(bool isKeyDown) {
    if (!isBeingManipulated_) return false;
    if (isKeyDown && hooks_.beep) hooks_.beep();
    return true;
}

void HostPreviewInput::sendTVBackMsg() {
    // Control is tested first, so the gate, which may warn or close the window, is not asked when
    // the key could not be sent anyway.
    if (!isAllowControl_ || !passesGate("TVBack_forbid")) return;
    sendKeyEventMsg(KEYCODE_BACK);
}

void HostPreviewInput::sendTVHomeMsg() {
    if (!isAllowControl_ || !passesGate("TVHome_forbid")) return;
    sendKeyEventMsg(KEYCODE_HOME);
}

void HostPreviewInput::sendKeyEventMsg(std::int64_t keyCode) {
    // Checks neither control nor the gate; the Back and Home methods do that before calling.
    sendMsgToHost(keyEventCommand(keyCode), 0);
}

void HostPreviewInput::controlTextDidChange(const QString& text) {
    const QString content = withoutLineBreaks(text);
    // The length only: what is typed into the receiver may be a password.
    KVSysLog("normal input = {} UTF-16 units", content.size());
    // Text made up only of line breaks ends here. "a\nb" goes out as "ab" with length 2, while one
    // character outside the basic plane counts as 2.
    if (content.isEmpty()) return;
    KavoraGlobal::inputKeyBoard(1, content.size(), content, socket());
}

void HostPreviewInput::normal_inputKey(std::int16_t macKeyCode) {
    const std::optional<std::int16_t> keyCode = receiverKeyCodeForMacKeyCode(macKeyCode);
    if (!keyCode) return;
    KavoraGlobal::enterKeyCode(*keyCode, socket());
}

}  // namespace kavora
