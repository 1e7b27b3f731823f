#pragma once
// Sends the converted microphone buffers to the virtual microphone: one datagram per buffer to
// an address of this machine, from an unbound socket (the system picks the source port at the
// first send). A buffer larger than one datagram can carry goes out as several datagrams of
// whole frames. Sends never block; a datagram nobody listens for is lost, as is a failed send.
#include <netinet/in.h>
#include <QByteArray>
#include <QString>

namespace kavora {

class BYOMAudioUdpClient {
public:
    // The largest UDP payload over IPv4.
    static constexpr int kMaxDatagramBytes = 65507;

    // host must be a loopback address (127.0.0.0/8); any other leaves the client unable to send.
    // frameBytes: the size of one frame, the unit a long buffer is split on.
    BYOMAudioUdpClient(const QString& host, quint16 port, int frameBytes);
    ~BYOMAudioUdpClient();
    BYOMAudioUdpClient(const BYOMAudioUdpClient&) = delete;
    BYOMAudioUdpClient& operator=(const BYOMAudioUdpClient&) = delete;

    // Empty data sends nothing. Returns the number of datagrams handed to the system.
    int sendData(const QByteArray& data);
    void close();
    bool canSend() const { return socket_ >= 0; }

private:
    int socket_ = -1;
    sockaddr_in destination_{};
    int chunkBytes_ = kMaxDatagramBytes;
};

}  // namespace kavora
