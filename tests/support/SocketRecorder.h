/*
 * Each callback writes a readable line to one common event list and the typed values to separate
 * fields, so tests can check both order and content. One mutex covers all fields, and the getters
 * return copies taken under it. Nothing is ever cleared, and the socket argument is ignored, so a
 * recorder shared by several sockets mixes their histories.
 */
#pragma once
// An AsyncSocketDelegate for tests: records every callback (with the thread it arrived on) and
// can be read from the test's thread while the socket delivers on its own.
#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QThread>
#include <mutex>
#include <optional>

#include "platform/AsyncSocket.h"

namespace kavora::test {

class SocketRecorder : public AsyncSocketDelegate {
public:
    void socketDidConnectToHost(AsyncSocket*, const QString& host, quint16) override {
        std::lock_guard g(lock_);
        connected_ = true;
        thread_ = QThread::currentThread();
        events_ << "connect " + host;
    }
    // The three read lists grow together: entry i of each describes the same read. Separate getter
    // calls may still see different lengths while data is arriving.
    void socketDidReadData(AsyncSocket*, const QByteArray& data, long tag) override {
        std::lock_guard g(lock_);
        reads_ << data;
        readTags_ << tag;
        readThreads_ << QThread::currentThread();
        // Data "hi" with tag 7 becomes "read 7 hi". Bytes that are not valid UTF-8 are altered in
        // this text, while reads_ keeps them exactly.
        events_ << QString("read %1 %2").arg(tag).arg(QString::fromUtf8(data));
    }
    void socketDidWriteDataWithTag(AsyncSocket*, long tag) override {
        std::lock_guard g(lock_);
        writeTags_ << tag;
        events_ << QString("write %1").arg(tag);
    }
    // A close without an error is recorded as "disconnect none". connected_ is not reset, so both
    // flags can be true.
    void socketDidDisconnect(AsyncSocket*, const std::optional<SocketError>& e) override {
        std::lock_guard g(lock_);
        disconnected_ = true;
        error_ = e;
        events_ << QString("disconnect ") + (e ? socketErrorKindName(e->kind) : "none");
    }

    QStringList events() const {
        std::lock_guard g(lock_);
        return events_;
    }
    QList<QByteArray> reads() const {
        std::lock_guard g(lock_);
        return reads_;
    }
    int readCount() const {
        std::lock_guard g(lock_);
        return static_cast<int>(reads_.size());
    }
    QList<long> readTags() const {
        std::lock_guard g(lock_);
        return readTags_;
    }
    QList<QThread*> readThreads() const {
        std::lock_guard g(lock_);
        return readThreads_;
    }
    QList<long> writeTags() const {
        std::lock_guard g(lock_);
        return writeTags_;
    }
    std::optional<SocketError> error() const {
        std::lock_guard g(lock_);
        return error_;
    }
    // True once a connection has been made, and still true after it ends.
    bool isConnected() const {
        std::lock_guard g(lock_);
        return connected_;
    }
    bool isDisconnected() const {
        std::lock_guard g(lock_);
        return disconnected_;
    }
    // Null until the connect callback has run.
    QThread* connectThread() const {
        std::lock_guard g(lock_);
        return thread_;
    }

private:
    mutable std::mutex lock_;
    QStringList events_;
    QList<QByteArray> reads_;
    QList<long> readTags_, writeTags_;
    QList<QThread*> readThreads_;
    std::optional<SocketError> error_;
    bool connected_ = false, disconnected_ = false;
    QThread* thread_ = nullptr;
};

}  // namespace kavora::test
