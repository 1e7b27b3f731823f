#pragma once
// The receiver's end of the mirror stream: listens on a port, reads the 128-byte headers and
// their payloads, writes codec configurations and frames to a .h264 file, and records every
// packet with its send time and its arrival. It can read slowly or close the stream mid-way.
// Works on a thread of its own with plain sockets, so a busy test thread never slows it.
#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "fakereceiver/FakeService.h"

namespace kavora::fake {

class FakeMirrorSink : public FakeService {
public:
    struct Packet {
        int connection = 0;  // 1 for the first accepted stream, 2 for the next...
        std::uint16_t type = 0;
        std::uint32_t length = 0;
        std::uint64_t sendMs = 0;     // from the header's seconds and fraction
        std::uint64_t arrivalMs = 0;  // the monotonic clock when the payload was complete
        QByteArray payload;           // kept when Options::keepPayloads
    };
    struct Options {
        QString address = QStringLiteral("127.0.0.1");
        quint16 port = 0;
        QString h264Path;  // configurations and frames appended here; none: not kept
        bool keepPayloads = false;
        int readBytesPerSecond = 0;  // 0: as fast as the data comes
        int receiveBufferBytes = 0;  // SO_RCVBUF; 0: the system's
        int closeAfterPackets = 0;   // 0: never
    };

    FakeMirrorSink() = default;
    ~FakeMirrorSink() override;

    bool listen(const Options& options, QString* error);
    void stop();
    quint16 port() const { return port_; }

    std::vector<Packet> packets() const;
    int connectionCount() const { return connections_; }
    bool connected() const { return clientFd_ >= 0; }
    // May change while running.
    void setReadBytesPerSecond(int rate) { readRate_ = rate; }
    // Closes the current stream now.
    void closeConnection() { closeNow_ = true; }

    // FakeService
    QString name() const override { return QStringLiteral("mirror"); }
    void addOptions(QCommandLineParser& parser) override;
    bool start(const QCommandLineParser& parser, const QString& address, QString* error) override;

private:
    void run();
    void serve(int fd, int connection);
    bool readFully(int fd, std::uint8_t* out, std::size_t length);

    Options options_;
    int listenFd_ = -1;
    std::atomic<int> clientFd_{-1};
    quint16 port_ = 0;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> closeNow_{false};
    std::atomic<int> readRate_{0};
    std::atomic<int> connections_{0};
    mutable std::mutex lock_;
    std::vector<Packet> packets_;
};

}  // namespace kavora::fake
