#pragma once
// A serial work queue: one thread with its own Qt event loop. Work posted with async() runs in
// order on that thread; objects that must live on the queue (sockets, timers) are created there
// with context() as their thread anchor.
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QThread;

namespace kavora {

class SerialQueue {
public:
    explicit SerialQueue(QString label);
    // Work already queued runs before the thread ends; timers scheduled with after() are dropped.
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const QString& label() const { return label_; }
    void async(std::function<void()> fn);
    void after(int ms, std::function<void()> fn);
    // Runs fn on the queue and waits for it; runs inline when already on the queue.
    void sync(const std::function<void()>& fn);
    bool isCurrent() const;
    // An object that lives on the queue's thread, for Qt objects and timers of the queue.
    QObject* context() const { return context_; }
    QThread* thread() const { return thread_.get(); }

private:
    QString label_;
    std::unique_ptr<QThread> thread_;
    QObject* context_ = nullptr;  // lives on thread_, deleted there at shutdown
};

}  // namespace kavora
