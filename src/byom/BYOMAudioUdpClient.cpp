#include "byom/BYOMAudioUdpClient.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "core/Logger.h"

namespace kavora {

BYOMAudioUdpClient::BYOMAudioUdpClient(const QString& host, quint16 port, int frameBytes) {
    const int frame = std::max(1, frameBytes);
    chunkBytes_ = kMaxDatagramBytes - kMaxDatagramBytes % frame;
    destination_.sin_family = AF_INET;
    destination_.sin_port = htons(port);
    if (inet_pton(AF_INET, host.toUtf8().constData(), &destination_.sin_addr) != 1 ||
        (ntohl(destination_.sin_addr.s_addr) >> 24) != 127) {
        KVLogWarn("microphone feed: {} is not a loopback address; nothing is sent",
                  host.toStdString());
        return;
    }
    socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (socket_ < 0) KVLogWarn("microphone feed: no UDP socket; nothing is sent");
}

BYOMAudioUdpClient::~BYOMAudioUdpClient() {
    close();
}

int BYOMAudioUdpClient::sendData(const QByteArray& data) {
    if (socket_ < 0 || data.isEmpty()) return 0;
    int sent = 0;
    for (qsizetype offset = 0; offset < data.size(); offset += chunkBytes_) {
        const auto bytes = std::min<qsizetype>(chunkBytes_, data.size() - offset);
        if (::sendto(socket_, data.constData() + offset, static_cast<size_t>(bytes), MSG_DONTWAIT,
                     reinterpret_cast<const sockaddr*>(&destination_), sizeof destination_) >= 0)
            ++sent;
    }
    return sent;
}

void BYOMAudioUdpClient::close() {
    if (socket_ >= 0) ::close(socket_);
    socket_ = -1;
}

}  // namespace kavora
