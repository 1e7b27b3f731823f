/*
 * Lets a second start of the application bring up the window of the running one over a local
 * socket. The asking process sends one line; the listener runs its callback, answers with one line
 * and closes the connection. The listener works through Qt signals and needs a running event loop,
 * while the asking side blocks its thread until the answer or the timeout.
 */
#include "app/InstanceReopen.h"

#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>

#include "core/Logger.h"
#include "platform/BundleInfo.h"

namespace kavora {

namespace {
constexpr char kReopenRequest[] = "reopen\n";
constexpr char kReopenAnswer[] = "ok\n";
constexpr qint64 kMaxRequestBytes = 64;
}  // namespace

QString ReopenListener::defaultPath() {
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QLatin1Char('/') +
           QString::fromLatin1(kBundleIdentifier) + QStringLiteral(".socket");
}

ReopenListener::ReopenListener(QString path, QObject* parent)
    : QObject(parent), path_(std::move(path)) {}

ReopenListener::~ReopenListener() {
    if (server_) server_->close();
}

bool ReopenListener::listen(std::function<void()> onReopen) {
    onReopen_ = std::move(onReopen);
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket file left by a crashed process would make listen fail. Removal would also take the
    // path from a live listener, so this belongs after the instance lock has been acquired.
    QLocalServer::removeServer(path_);
    if (!server_->listen(path_)) {
        KVLogWarn("cannot listen for re-opening at {}: {}", path_, server_->errorString());
        server_.reset();
        return false;
    }
    connect(server_.get(), &QLocalServer::newConnection, this, [this] { takeConnection(); });
    return true;
}

void ReopenListener::takeConnection() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
            if (!socket->canReadLine()) {
                // An incomplete line waits for the next readyRead; more than 64 bytes without a
                // newline end the connection.
                if (socket->bytesAvailable() > kMaxRequestBytes) socket->abort();
                return;
            }
            const QByteArray line = socket->readLine(kMaxRequestBytes);
            if (line == kReopenRequest) {
                KVLogInfo("started again: showing the main window");
                // Runs before the answer is written, so its duration counts against the asker's
                // timeout.
                if (onReopen_) onReopen_();
                socket->write(kReopenAnswer);
                socket->flush();
            }
            socket->disconnectFromServer();
        });
    }
}

bool askRunningInstanceToReopen(const QString& path, int timeoutMs) {
    QLocalSocket socket;
    QElapsedTimer clock;
    clock.start();
    // The running instance may hold its lock a moment before it listens.
    for (;;) {
        socket.connectToServer(path);
        // The floor of 1 matters after the pause below: with a timeout of 1000 ms and a failure at
        // 980, about 1030 ms are gone and the difference is -30. One last short attempt follows.
        if (socket.waitForConnected(std::max(1, timeoutMs - int(clock.elapsed())))) break;
        if (clock.elapsed() >= timeoutMs) {
            KVLogWarn("cannot reach the running instance at {}: {}", path, socket.errorString());
            return false;
        }
        socket.abort();
        QThread::msleep(50);
    }
    socket.write(kReopenRequest);
    QByteArray answer;
    // The answer may arrive in pieces, so they are joined until the newline, the size limit or the
    // timeout.
    while (!answer.endsWith('\n') && answer.size() < kMaxRequestBytes) {
        const int left = timeoutMs - int(clock.elapsed());
        if (left <= 0 || !socket.waitForReadyRead(left)) break;
        answer += socket.readAll();
    }
    if (answer != kReopenAnswer) {
        KVLogWarn("the running instance did not answer the re-opening");
        return false;
    }
    return true;
}

}  // namespace kavora
