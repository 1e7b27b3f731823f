/*
 * Carries a channel's work between two threads: the timer ticks on the main thread, reads are
 * framed on the socket's queue, and onMainThread brings their results back. The stopped_ flag is
 * checked at each step on the main thread, so work queued before a stop is dropped.
 */
#include "session/HeartbeatChannel.h"

#include <QPointer>

#include "core/Logger.h"
#include "platform/MainQueue.h"

namespace kavora {

HeartbeatChannel::HeartbeatChannel(QString host, KavoraGlobal::SocketPtr (*socket)(),
                                   MessageFramer framer, QObject* parent)
    : QObject(parent), host_(std::move(host)), socket_(socket), framer_(std::move(framer)) {
    heartbeatTimer_.setTimerType(Qt::CoarseTimer);
    connect(&heartbeatTimer_, &QTimer::timeout, this, [this] {
        if (!stopped_) heartbeatTick();
    });
}

HeartbeatChannel::~HeartbeatChannel() {
    stop();
}

void HeartbeatChannel::stop() {
    if (stopped_) return;
    // Set before anything is torn down, which also makes a second call, such as the destructor's,
    // return early.
    stopped_ = true;
    stopHeartbeatTimer();
    // The socket may still name this channel as its delegate: from now on it delivers nothing
    // here.
    if (const KavoraGlobal::SocketPtr socket = socket_(); socket && socket->delegate() == this)
        socket->setDelegate(nullptr);
}

void HeartbeatChannel::startHeartbeatTimer(std::int64_t periodMs) {
    if (stopped_) return;
    heartbeatTimer_.stop();
    heartbeatTimer_.start(static_cast<int>(periodMs));
}

void HeartbeatChannel::onMainThread(std::function<void()> fn) {
    // The QPointer becomes null when the channel is destroyed, so a task that outlives it does
    // nothing.
    MainQueue::async([self = QPointer<HeartbeatChannel>(this), fn = std::move(fn)] {
        if (self && !self->stopped_) fn();
    });
}

void HeartbeatChannel::socketDidReadData(AsyncSocket* sock, const QByteArray& data, long) {
    QList<QByteArray> messages;
    {
        std::lock_guard guard(readerLock_);
        if (readingFrom_ != sock) {
            framer_.reset();  // a new connection starts without the last one's partial message
            readingFrom_ = sock;
        }
        // Comparing the counts gives one warning per read, however many messages it dropped.
        const int droppedBefore = framer_.droppedCount();
        messages = framer_.append(data);
        if (framer_.droppedCount() != droppedBefore)
            KVLogWarn("{}: a message longer than {} bytes was dropped", host_, framer_.maxSize());
    }
    // Called after the lock is released, so a subclass never runs while holding it.
    readMessages(sock, data, messages);
}

}  // namespace kavora
