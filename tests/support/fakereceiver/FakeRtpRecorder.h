#pragma once
// The receiver's audio data port: records every RTP datagram the sender's audio sends there.
// Tests create it and read the packets; the executable prints a line now and then.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "fakereceiver/FakeService.h"
#include "platform/AsyncUdpSocket.h"

namespace kavora {
class SerialQueue;
}

namespace kavora::fake {

struct RtpPacket {
    QByteArray datagram;  // as received
    std::uint8_t versionByte = 0;
    std::uint8_t markerAndType = 0;
    std::uint16_t sequence = 0;
    std::uint32_t timestamp = 0;
    QByteArray ssrc;     // the four bytes as sent
    QByteArray payload;  // what follows the 12-byte header
    QString fromHost;
};

class FakeRtpRecorder : public FakeService, private AsyncUdpSocketDelegate {
public:
    FakeRtpRecorder();
    ~FakeRtpRecorder() override;

    QString name() const override { return QStringLiteral("audio-rtp"); }
    void addOptions(QCommandLineParser& parser) override;
    bool start(const QCommandLineParser& parser, const QString& address, QString* error) override;

    // Listens on address:port (0: an ephemeral port). The port to announce is port().
    bool listen(const QString& address, quint16 port, QString* error);
    quint16 port() const;

    std::vector<RtpPacket> packets() const;
    std::size_t count() const;  // packets received since the last clear()
    void clear();

private:
    void udpSocketDidReceiveData(AsyncUdpSocket* sock, const QByteArray& data,
                                 const QString& fromHost, quint16 fromPort) override;

    std::shared_ptr<SerialQueue> queue_;
    std::unique_ptr<AsyncUdpSocket> socket_;
    mutable std::mutex lock_;
    std::vector<RtpPacket> packets_;
    std::size_t received_ = 0;
    bool standalone_ = false;  // the executable prints now and then and keeps nothing
};

}  // namespace kavora::fake
