#pragma once
// A sender of the pointer's position: every Timings::cursorSendInterval (16 ms) one 32-byte
// datagram to the receiver's cursor port, with the position scaled to 1920 x 1080 of the display
// and whether the pointer is shown. The display is the last one the desktop lists, read once at
// creation; the position is counted from its bottom-left corner, y upwards.
//
// It samples and sends on a queue of its own, whose timer sleeps between sends, through a
// socket of its own. Create, start and stop it on one thread.
#include <QByteArray>
#include <QPointF>
#include <QRect>
#include <QString>
#include <cstdint>
#include <memory>

#include "platform/AsyncUdpSocket.h"

class QTimer;

namespace kavora {

class PointerTracker;
class SerialQueue;

class CursorSession {
public:
    static constexpr int kDatagramBytes = 32;

    // host: an IPv4 address; cursorPort: 1 to 65535 (anything else sends nothing).
    CursorSession(QString host, std::int64_t cursorPort, std::unique_ptr<PointerTracker> tracker);
    ~CursorSession();
    CursorSession(const CursorSession&) = delete;
    CursorSession& operator=(const CursorSession&) = delete;

    void start();
    // After it returns, nothing more is sent.
    void stop();

    std::int64_t screenWidth() const { return screen_.width(); }
    std::int64_t screenHeight() const { return screen_.height(); }

    // The datagram for the pointer at a desktop point over the display: bytes 0 and 1 0x29, byte
    // 4 the visibility, then x and y as 32-bit little-endian integers; none for an empty display.
    static QByteArray cursorDatagram(QPointF pointer, bool visible, const QRect& screen);

private:
    void sendCursor();

    QString mHost_;
    std::int64_t cursorPort_;
    QRect screen_;
    std::unique_ptr<PointerTracker> tracker_;  // the queue's once started
    AsyncUdpSocketDelegate quiet_;
    std::shared_ptr<SerialQueue> queue_;
    std::unique_ptr<AsyncUdpSocket> mCursorSocket_;
    std::unique_ptr<QTimer> cursorTimer_;  // made, run and ended on the queue
};

}  // namespace kavora
