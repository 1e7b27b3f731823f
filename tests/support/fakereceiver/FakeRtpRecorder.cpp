/*
 * Receives RTP datagrams over UDP and splits off the fixed header fields. Tests call listen() and
 * read the packets back; start() serves the command line and sets standalone_, which replaces
 * storing with an occasional printed line. Datagrams come in through udpSocketDidReceiveData(),
 * and lock_ guards the packet list and the counter it shares with the readers.
 */
#include "fakereceiver/FakeRtpRecorder.h"

#include <QtEndian>
#include <cstdio>

#include "platform/SerialQueue.h"

namespace kavora::fake {

FakeRtpRecorder::FakeRtpRecorder() : queue_(std::make_shared<SerialQueue>("fake.audio-rtp")) {}

FakeRtpRecorder::~FakeRtpRecorder() {
    if (socket_) {
        // Detached before closing, so the socket no longer points to this object while it is being
        // destroyed.
        socket_->setDelegate(nullptr);
        socket_->close();
    }
}

void FakeRtpRecorder::addOptions(QCommandLineParser& parser) {
    parser.addOption({"audio-rtp-port",
                      "Receive the sender's audio RTP on this UDP port (0: any free port).",
                      "port"});
}

bool FakeRtpRecorder::start(const QCommandLineParser& parser, const QString& address,
                            QString* error) {
    if (!parser.isSet("audio-rtp-port")) return true;
    bool ok = false;
    const uint port = parser.value("audio-rtp-port").toUInt(&ok);
    // Checked before the cast to 16 bits, where 70000 would silently become 4464.
    if (!ok || port > 65535) {
        if (error) *error = "not a port: " + parser.value("audio-rtp-port");
        return false;
    }
    // Set before listen(), because datagrams can arrive as soon as receiving begins and the
    // callback reads this flag.
    standalone_ = true;
    if (!listen(address, static_cast<quint16>(port), error)) return false;
    std::printf("audio-rtp: listening on %s:%u\n", qPrintable(address), this->port());
    std::fflush(stdout);
    return true;
}

bool FakeRtpRecorder::listen(const QString& address, quint16 port, QString* error) {
    socket_ = std::make_unique<AsyncUdpSocket>(static_cast<AsyncUdpSocketDelegate*>(this), queue_);
    SocketError failure;
    if (!socket_->bindToPort(port, {address, false}, &failure)) {
        if (error) *error = failure.message;
        // Without a socket port() returns 0, so a failed bind leaves no port to announce.
        socket_.reset();
        return false;
    }
    socket_->beginReceiving();
    return true;
}

quint16 FakeRtpRecorder::port() const {
    return socket_ ? socket_->localPort() : 0;
}

std::vector<RtpPacket> FakeRtpRecorder::packets() const {
    std::lock_guard guard(lock_);
    return packets_;
}

std::size_t FakeRtpRecorder::count() const {
    std::lock_guard guard(lock_);
    // Not the size of packets_, which stays empty in standalone mode.
    return received_;
}

void FakeRtpRecorder::clear() {
    std::lock_guard guard(lock_);
    packets_.clear();
    received_ = 0;
}

void FakeRtpRecorder::udpSocketDidReceiveData(AsyncUdpSocket*, const QByteArray& data,
                                              const QString& fromHost, quint16) {
    RtpPacket packet;
    packet.datagram = data;
    packet.fromHost = fromHost;
    // A datagram shorter than the 12-byte fixed header is still recorded, with its raw bytes and
    // sender but zero or empty fields.
    if (data.size() >= 12) {
        const auto* p = reinterpret_cast<const uchar*>(data.constData());
        packet.versionByte = p[0];
        packet.markerAndType = p[1];
        packet.sequence = qFromBigEndian<quint16>(p + 2);
        packet.timestamp = qFromBigEndian<quint32>(p + 4);
        packet.ssrc = data.mid(8, 4);
        packet.payload = data.mid(12);
    }
    std::size_t n;
    {
        std::lock_guard guard(lock_);
        // Standalone runs keep no packets, so a long session does not fill memory.
        if (!standalone_) packets_.push_back(packet);
        // Copied under the lock so the printing below can do without it; lines appear for packets
        // 1, 100, 200 and so on.
        n = ++received_;
    }
    if (standalone_ && (n == 1 || n % 100 == 0)) {
        std::printf("audio-rtp: packet %zu seq=%u ts=%u payload=%lld bytes from %s\n", n,
                    packet.sequence, packet.timestamp, static_cast<long long>(data.size() - 12),
                    qPrintable(fromHost));
        std::fflush(stdout);
    }
}

KAVORA_REGISTER_FAKE_SERVICE(FakeRtpRecorder);

}  // namespace kavora::fake
