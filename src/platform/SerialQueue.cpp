#include "platform/SerialQueue.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

namespace kavora {

SerialQueue::SerialQueue(QString label) : label_(std::move(label)), thread_(new QThread) {
    thread_->setObjectName(label_);
    context_ = new QObject;
    context_->moveToThread(thread_.get());
    thread_->start();
}

SerialQueue::~SerialQueue() {
    // A queue cannot join its own thread; its owner must release it from elsewhere.
    Q_ASSERT(!isCurrent());
    QThread* thread = thread_.get();
    QObject* context = context_;
    if (QCoreApplication::closingDown()) {
        // While the application object is torn down, events posted now may never be delivered.
        thread->quit();
        thread->wait();
        delete context;  // its thread has ended
        return;
    }
    // Posted behind everything queued so far, so that work runs first.
    QMetaObject::invokeMethod(
        context,
        [thread, context] {
            delete context;
            thread->quit();
        },
        Qt::QueuedConnection);
    thread->wait();
}

void SerialQueue::async(std::function<void()> fn) {
    QMetaObject::invokeMethod(context_, std::move(fn), Qt::QueuedConnection);
}

void SerialQueue::after(int ms, std::function<void()> fn) {
    QObject* context = context_;
    async([context, ms, fn = std::move(fn)] { QTimer::singleShot(ms, context, fn); });
}

void SerialQueue::sync(const std::function<void()>& fn) {
    if (isCurrent()) {
        fn();
        return;
    }
    QMetaObject::invokeMethod(context_, fn, Qt::BlockingQueuedConnection);
}

bool SerialQueue::isCurrent() const {
    return QThread::currentThread() == thread_.get();
}

}  // namespace kavora
