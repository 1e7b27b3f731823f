#pragma once
// What a receiver-screen window makes of the user's mouse, toolbar keys, keyboard and typing:
// the commands on the window's own connection to the receiver's command port.
//
// - Presses, releases and moves become touches, a right click a long press; all of them only once
//   control is allowed, and none while the receiver is in annotation mode (the pen draws then).
// - Moves are thinned: one is sent only when more than 15 ms passed since the last move that got
//   past the throttle (a gap of exactly 15 ms is dropped). A move that is dropped later (outside
//   the view, or by the pen) still restarts the interval. The first move is always sent.
// - Back and Home need control and the toolbar gate; text and the three mapped keys need neither.
// - Typed text loses CR and LF (which would end the command early); what is left is sent with its
//   length in UTF-16 units. The text itself is never logged.
// - Without a connection every command is skipped.
//
// Everything runs on the main thread except setAnnotation, which the connection's queue calls
// when the receiver's annotation mode starts.
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>

namespace kavora {

class AsyncSocket;

class HostPreviewInput {
public:
    struct Hooks {
        // The window's command connection; null while none exists.
        std::function<AsyncSocket*()> socket;
        // The toolbar gate with the item's identifier ("TVBack_forbid", "TVHome_forbid"): true
        // lets the command go; false when it warned or closed the window. Unset: always true.
        std::function<bool(const QString& identifier)> toolbarGate;
        // Stops mouse-move delivery when the pointer is over another window; unset: nothing.
        std::function<void()> stopWhenMouseOut;
        // A key equivalent was swallowed during a press; unset: nothing.
        std::function<void()> beep;
        // A monotonic clock in milliseconds; unset: the steady clock.
        std::function<double()> clockMs;
    };

    explicit HostPreviewInput(Hooks hooks);

    void setAllowControl(bool allow) { isAllowControl_ = allow; }
    bool isAllowControl() const { return isAllowControl_; }
    void setAnnotation(bool on) { isAnnotation_ = on; }
    bool isAnnotation() const { return isAnnotation_; }
    bool isBeingManipulated() const { return isBeingManipulated_; }

    // Points are in the content view's coordinates (origin top left, y down); viewSize is the
    // view's bounds. A view without width or height sends nothing.
    void mouseDown(QPointF point, QSizeF viewSize);
    void mouseUp(QPointF point, QSizeF viewSize);
    void mouseMoved(QPointF point, QSizeF viewSize);  // also for drags
    void rightMouseUp(QPointF point, QSizeF viewSize);

    // Whether the window claims a key equivalent: every one during a press (a key-down beeps).
    bool performKeyEquivalent(bool isKeyDown);

    void sendTVBackMsg();
    void sendTVHomeMsg();
    void sendKeyEventMsg(std::int64_t keyCode);

    // The hidden field's whole text after a change; the window empties the field afterwards.
    void controlTextDidChange(const QString& text);
    // A key released in the hidden field, by its virtual key code.
    void normal_inputKey(std::int16_t macKeyCode);

    // Writes text with tag and arms a read with the same tag; nothing without a connection.
    void sendMsgToHost(const QByteArray& text, long tag);

private:
    void sendTouch(int action, QPointF point, QSizeF viewSize);
    AsyncSocket* socket() const;
    bool passesGate(const char* identifier) const;

    Hooks hooks_;
    bool isAllowControl_ = false;
    std::atomic<bool> isAnnotation_{false};
    bool isBeingManipulated_ = false;
    bool anyMoveYet_ = false;
    std::int64_t curTime_ = 0;  // ms of the last move that got past the throttle
};

}  // namespace kavora
