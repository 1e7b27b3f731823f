#include "core/KavoraGlobalSockets.h"

#include <QVariant>
#include <algorithm>
#include <mutex>
#include <optional>
#include <utility>

#include "core/InputLimits.h"
#include "core/Logger.h"
#include "core/Timings.h"
#include "platform/AsyncSocket.h"
#include "platform/SerialQueue.h"

namespace kavora::KavoraGlobal {
namespace {

// One process-wide socket reference. Senders take a copy under the lock and use the copy, so a
// replacement on the main thread never pulls the socket from under them; the lock is never held
// while the socket itself is called.
class SocketSlot {
public:
    SocketPtr get() const {
        std::lock_guard guard(lock_);
        return socket_;
    }
    // Stores the new socket and retires the one before.
    void replace(SocketPtr socket) {
        // exchange() has released the lock by the time retire() runs, so senders are not held up
        // by the closing of the old socket.
        AsyncSocket::retire(exchange(std::move(socket)),
                            static_cast<int>(Timings::current().retiredSocketLinger));
    }
    // Stores the new socket and aborts the one before: its delegate hears nothing more and what
    // it still had to write is dropped.
    void abortAndReplace(SocketPtr socket) {
        if (const SocketPtr old = exchange(std::move(socket))) {
            // The delegate is detached first, so that the disconnect on the next line is not
            // reported to it as a lost connection.
            old->setDelegate(nullptr);
            old->disconnect();
        }
    }

private:
    SocketPtr exchange(SocketPtr socket) {
        std::lock_guard guard(lock_);
        return std::exchange(socket_, std::move(socket));
    }

    mutable std::mutex lock_;
    SocketPtr socket_;
};

SocketSlot& commandSlot() {
    // Built on first use, which lets the Channel constants below bind to their slots during static
    // initialization.
    static SocketSlot slot;
    return slot;
}
SocketSlot& masterConSlot() {
    static SocketSlot slot;
    return slot;
}
SocketSlot& directCastSlot() {
    static SocketSlot slot;
    return slot;
}

std::optional<quint16> validPort(std::int64_t port) {
    // Checked before narrowing, because a cast alone would wrap: 73657 would turn into 8121.
    if (port <= 0 || port > 65535) return std::nullopt;
    return static_cast<quint16>(port);
}

struct Channel {
    SocketSlot& slot;
    const char* queueLabel;
    const char* failureLog;
    long firstReadTag;
    const char* name;
};

SocketPtr createChannelSocket(const Channel& channel, const QString& host, std::int64_t port,
                              AsyncSocketDelegate* delegate) {
    channel.slot.abortAndReplace(nullptr);
    auto queue = std::make_shared<SerialQueue>(QString::fromLatin1(channel.queueLabel));
    auto socket = std::make_shared<AsyncSocket>(delegate, std::move(queue));
    socket->setOptions(
        receiverSocketOptions(channel.name, InputLimits::current().channelUnreadBytes));
    const std::optional<quint16> to = validPort(port);
    if (!to || !socket->connectToHost(host, *to, AsyncSocket::kNoTimeout)) {
        KVSysLog(fmt::runtime(channel.failureLog), host);
        return nullptr;
    }
    socket->readData(AsyncSocket::kNoTimeout, channel.firstReadTag);
    channel.slot.abortAndReplace(socket);
    return socket;
}

void sendOn(const SocketPtr& socket, const QString& text, long tag) {
    // The text goes out as given, with no line feed added, so callers must pass a finished line,
    // as jsonStrReplacelinebreak makes it.
    if (!socket) return;
    socket->writeData(text.toUtf8(), AsyncSocket::kNoTimeout, tag);
    socket->readData(AsyncSocket::kNoTimeout, tag);
}

const Channel kMasterControl{masterConSlot(), kMasterControlQueueLabel,
                             "zobu, host preview cant connect to server,{}", kMasterConFirstReadTag,
                             "session-control"};
const Channel kDirectCast{directCastSlot(), kDirectCastQueueLabel,
                          "zobu, directCastSocket cant connect to server,{}",
                          kDirectCastFirstReadTag, "direct-cast"};

}  // namespace

AsyncSocket::Options receiverSocketOptions(const char* name, std::int64_t limit) {
    AsyncSocket::Options options;
    options.unreadLimit = qsizetype(std::max<std::int64_t>(limit, 0));
    options.onOverflow = [name = QString::fromLatin1(name)](qsizetype bytes,
                                                            AsyncSocket::Overflow what) {
        KVLogWarn(
            "the receiver sent more than {} bytes that the {} socket does not read; {}", bytes,
            name,
            what == AsyncSocket::Overflow::Close ? "the connection ends" : "the rest is discarded");
    };
    return options;
}

SocketPtr CreateSocket(const QString& host, std::int64_t port, AsyncSocketDelegate* delegate) {
    commandSlot().replace(nullptr);
    auto socket = std::make_shared<AsyncSocket>(delegate);  // on the main thread
    // Replies are read during the handshake only; afterwards nothing reads this socket.
    socket->setOptions(receiverSocketOptions("command", InputLimits::current().commandUnreadBytes));
    const std::optional<quint16> to = validPort(port);
    const bool started =
        to && socket->connectToHost(host, *to,
                                    static_cast<int>(Timings::current().commandConnectTimeout));
    KVSysLog("tempAsyncCreateBOOL:{}", started ? 1 : 0);
    if (!started) return nullptr;
    socket->readData(AsyncSocket::kNoTimeout, 0);
    commandSlot().replace(socket);
    return socket;
}

SocketPtr getCommandSocket() {
    return commandSlot().get();
}

bool isSocketConnected(const QString& host) {
    // All three tests use one copy, so a replacement in between cannot mix two sockets. The host
    // must match as an exact string.
    const SocketPtr socket = getCommandSocket();
    return socket && socket->isConnected() && socket->connectedHost() == host;
}

void setSocketDelegate(AsyncSocketDelegate* delegate) {
    // Reaches only the sockets stored at this moment; one created later keeps the delegate given
    // to its creator.
    for (SocketSlot* slot : {&commandSlot(), &masterConSlot(), &directCastSlot()}) {
        if (const SocketPtr socket = slot->get()) {
            socket->setDelegate(delegate);
            socket->setUserData(QVariant());
        }
    }
}

SocketPtr createMasterConSocket(const QString& host, std::int64_t port,
                                AsyncSocketDelegate* delegate) {
    return createChannelSocket(kMasterControl, host, port, delegate);
}

SocketPtr getMasterConSocket() {
    return masterConSlot().get();
}

void sendCommandToReceive(const QString& text) {
    sendOn(getMasterConSocket(), text, 0);
}

SocketPtr createDirectCastSocket(const QString& host, std::int64_t port,
                                 AsyncSocketDelegate* delegate) {
    return createChannelSocket(kDirectCast, host, port, delegate);
}

SocketPtr getDirectCastSocket() {
    return directCastSlot().get();
}

void directCastSendCommandToReceive(const QString& text) {
    sendOn(getDirectCastSocket(), text, kDirectCastTag);
}

void closeChannelSockets() {
    masterConSlot().replace(nullptr);
    directCastSlot().replace(nullptr);
}

void releaseSockets() {
    commandSlot().replace(nullptr);
    masterConSlot().replace(nullptr);
    directCastSlot().replace(nullptr);
}

}  // namespace kavora::KavoraGlobal
