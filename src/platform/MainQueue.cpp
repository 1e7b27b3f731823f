/*
 * Runs callables on the application object's thread by posting them to it as queued events. Once
 * that object is gone, async() and sync() return without running them.
 */
#include "platform/MainQueue.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

namespace kavora::MainQueue {

void async(std::function<void()> fn) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;  // no event loop any more: the process is ending
    QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

void after(int ms, std::function<void()> fn) {
    // The timer is made on the main thread, whose event loop it needs, so ms counts from when this
    // posted step runs.
    async([ms, fn = std::move(fn)] { QTimer::singleShot(ms, QCoreApplication::instance(), fn); });
}

bool isCurrent() {
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void sync(const std::function<void()>& fn) {
    // A blocking queued call to one's own thread would deadlock.
    if (isCurrent()) {
        fn();
        return;
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    QMetaObject::invokeMethod(app, fn, Qt::BlockingQueuedConnection);
}

}  // namespace kavora::MainQueue
