/*
 * Samples the pointer on a timer and sends each position as one UDP datagram. The timer is
 * created, fired and destroyed on the session's own queue; start() and stop() enter that queue
 * synchronously, so neither overlaps a sendCursor() in progress. cursorDatagram() does the
 * arithmetic without touching the session's state.
 */
#include "mirroring/CursorSession.h"

#include <QTimer>
#include <QtEndian>

#include "core/Logger.h"
#include "core/Timings.h"
#include "platform/PointerTracker.h"
#include "platform/SerialQueue.h"

namespace kavora {
namespace {

// A coordinate scaled to the receiver's frame: rounded in double, narrowed to float, truncated.
std::int32_t scaled(double value, int extent, int frame) {
    // 100 on a display 1366 wide becomes 140.56, plus 0.5 is 141.06, so 141. Truncation goes
    // towards zero, so -1 at equal sizes becomes -0.5 and then 0.
    return static_cast<std::int32_t>(static_cast<float>(value * frame / extent + 0.5));
}

}  // namespace

CursorSession::CursorSession(QString host, std::int64_t cursorPort,
                             std::unique_ptr<PointerTracker> tracker)
    : mHost_(std::move(host)),
      cursorPort_(cursorPort),
      tracker_(std::move(tracker)),
      queue_(std::make_shared<SerialQueue>(QStringLiteral("com.kavora.cursor"))),
      mCursorSocket_(std::make_unique<AsyncUdpSocket>(&quiet_, queue_)) {
    if (tracker_) {
        const QList<QRect> displays = tracker_->displayBounds();
        // With no display listed, screen_ stays empty, cursorDatagram() returns nothing and no
        // tick sends.
        if (!displays.isEmpty()) screen_ = displays.last();
    }
    KVLogInfo("width = {}, height = {}", screen_.width(), screen_.height());
    if (cursorPort_ < 1 || cursorPort_ > 65535)
        KVLogError("cursor port {} is out of range: no cursor is sent", cursorPort_);
}

CursorSession::~CursorSession() {
    stop();
    mCursorSocket_.reset();  // before its queue
}

void CursorSession::start() {
    queue_->sync([this] {
        if (cursorTimer_) return;
        // A QTimer belongs to the thread that creates it and must be started and stopped there,
        // hence the detour through the queue.
        cursorTimer_ = std::make_unique<QTimer>();
        cursorTimer_->setTimerType(Qt::PreciseTimer);
        QObject::connect(cursorTimer_.get(), &QTimer::timeout, [this] { sendCursor(); });
        cursorTimer_->start(int(Timings::current().cursorSendInterval));
    });
}

void CursorSession::stop() {
    queue_->sync([this] { cursorTimer_.reset(); });
}

QByteArray CursorSession::cursorDatagram(QPointF pointer, bool visible, const QRect& screen) {
    if (screen.width() <= 0 || screen.height() <= 0) return {};
    QByteArray datagram(kDatagramBytes, '\0');
    auto* p = reinterpret_cast<uchar*>(datagram.data());
    p[0] = 0x29;
    p[1] = 0x29;
    p[4] = visible ? 1 : 0;
    const double x = pointer.x() - screen.x();
    // Desktop y grows downwards, so it is turned over here. On a 2560 x 1440 display at the
    // origin, the pointer at (1280, 360) gives x 1280 and yUp 1080, sent as 960 and 810. Bytes not
    // written stay zero.
    const double yUp = screen.y() + screen.height() - pointer.y();
    qToLittleEndian(scaled(x, screen.width(), 1920), p + 8);
    qToLittleEndian(scaled(yUp, screen.height(), 1080), p + 12);
    return datagram;
}

// The queue's timer.
void CursorSession::sendCursor() {
    if (!tracker_ || cursorPort_ < 1 || cursorPort_ > 65535) return;
    const std::optional<QPointF> pointer = tracker_->pointerLocation();
    if (!pointer) return;
    const QByteArray datagram = cursorDatagram(*pointer, tracker_->cursorVisible(), screen_);
    if (datagram.isEmpty()) return;
    mCursorSocket_->sendData(datagram, mHost_, static_cast<quint16>(cursorPort_), -1, 0);
}

}  // namespace kavora
