#pragma once
// The pen of a receiver-screen window: switching the receiver's annotation mode on and off,
// clearing it, and the strokes the overlay hands on, as commands on the window's connection.
//
// - The Pen item needs control; switching on also passes the toolbar gate ("TVPen_forbid"),
//   shows the overlay and sends DRAW 1, but annotation counts as on only once that write has
//   completed (its tag 111 reported by the connection). Switching off needs no gate.
// - The Delete item needs control and the gate ("TVDelete_forbid"); the pen does not matter.
// - A stroke's press sends the pen style and then the press, every drag a move (not thinned), the
//   release a release; points in the receiver's 1280 x 720 annotation space, not truncated.
// - Without a connection every command is skipped; the DRAW 1 write then never completes, so the
//   next Pen press switches on again.
//
// The annotation flag is the one of the window's input (touches stop while it is on).
// socketDidWriteDataWithTag may run on the connection's queue; everything else on the main
// thread.
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace kavora {

class AsyncSocket;
class HostPreviewInput;

// Pen defaults: opaque red as ARGB bits, size 3.
inline constexpr std::int32_t kDefaultPenColor = static_cast<std::int32_t>(0xFFFF0000u);
inline constexpr std::int32_t kDefaultPenSize = 3;

// point: in the overlay's coordinates (origin top left, y down); none for an overlay without
// width or height.
std::optional<QPointF> annotationSpacePoint(QPointF point, QSizeF overlaySize);

class HostPreviewAnnotation {
public:
    struct Hooks {
        std::function<AsyncSocket*()> socket;  // null while none exists
        // As for the input's toolbar keys; unset: always true.
        std::function<bool(const QString& identifier)> toolbarGate;
        std::function<void(bool visible)> setOverlayVisible;
        std::function<void(const QString& imageName)> setPenImage;  // "icon_pen", ...Selected
    };

    HostPreviewAnnotation(HostPreviewInput& input, Hooks hooks);

    void sendTVPenMsg();
    void sendTVDeleteMsg();

    // Stroke events of the overlay.
    void mouseDidTouchDown(QPointF point, QSizeF overlaySize, std::int32_t color,
                           std::int32_t size);
    void mouseDidMoved(QPointF point, QSizeF overlaySize);
    void mouseDidTouchUp(QPointF point, QSizeF overlaySize);

    // The connection reports a completed write.
    void socketDidWriteDataWithTag(long tag);
    // Switches the pen off if annotation is on (the receiver became view-only, or the window
    // closes): DRAW 0, the Pen image back, the overlay hidden.
    void switchOffIfOn();

private:
    void switchOff();
    void sendPoint(std::int32_t action, QPointF point, QSizeF overlaySize);
    AsyncSocket* socket() const;
    bool passesGate(const char* identifier) const;

    HostPreviewInput& input_;
    Hooks hooks_;
};

}  // namespace kavora
