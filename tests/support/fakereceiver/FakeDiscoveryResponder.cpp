/*
 * Answers discovery datagrams on a UDP socket with a colon-separated text that describes a
 * receiver. Every datagram that arrives is recorded and shown to the observer first; only then
 * does the responder decide whether it is a discovery request and whether it may speak. The text
 * comes from the script, or from a raw reply that replaces it. On the command line the service
 * stays off until it is given a port.
 */
#include "fakereceiver/FakeDiscoveryResponder.h"

#include <QCommandLineParser>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QtEndian>
#include <cstdio>

namespace kavora::fake {

FakeDiscoveryResponder::FakeDiscoveryResponder() = default;
FakeDiscoveryResponder::~FakeDiscoveryResponder() = default;

bool FakeDiscoveryResponder::listen(const QString& address, quint16 port, QString* error) {
    // Listening again replaces the earlier socket, which frees its port before the new bind.
    delete socket_;
    socket_ = new QUdpSocket(this);
    if (!socket_->bind(QHostAddress(address), port, QAbstractSocket::DontShareAddress)) {
        if (error) *error = socket_->errorString();
        return false;
    }
    connect(socket_, &QUdpSocket::readyRead, this, [this] { readPending(); });
    return true;
}

quint16 FakeDiscoveryResponder::port() const {
    return socket_ ? socket_->localPort() : 0;
}

QByteArray FakeDiscoveryResponder::replyText() const {
    // The test is for null, not for empty: a raw reply that is empty but not null is still sent as
    // it stands, and a null one brings the scripted answer back. The default script gives
    // "PelkoBox516Pro:Fake Receiver:8121:0:0:340:1e".
    if (!rawReply_.isNull()) return rawReply_;
    // marker : name : port : (unread) : (unread) : feature word : frame rate
    return QStringLiteral("PelkoBox516Pro:%1:%2:0:0:%3:%4")
        .arg(script_.name)
        .arg(script_.port)
        .arg(script_.features, script_.fps)
        .toUtf8();
}

// A request is the 50-byte command datagram of kind 0 with the command "FindPelkoBox:".
bool FakeDiscoveryResponder::isDiscoveryRequest(const QByteArray& data) {
    // The size is checked first because the reads below reach up to byte 33. The kind is the
    // big-endian number at byte 0, the command's length the one at byte 12, and the command itself
    // starts at byte 20; 13 is the length of "FindPelkoBox:".
    if (data.size() != 50) return false;
    const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
    const quint32 kind = qFromBigEndian<quint32>(bytes);
    const quint32 length = qFromBigEndian<quint32>(bytes + 12);
    return kind == 0 && length == 13 && data.mid(20, 13) == "FindPelkoBox:";
}

void FakeDiscoveryResponder::readPending() {
    // One readyRead can stand for several datagrams, so the queue is emptied here.
    while (socket_->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket_->receiveDatagram();
        // Dropping the oldest entry keeps the list at kMaxRecorded, so a long run does not grow
        // without bound.
        if (requests_.size() >= kMaxRecorded) requests_.removeFirst();
        requests_.append({datagram.data(), datagram.senderAddress(),
                          static_cast<quint16>(datagram.senderPort()),
                          datagram.destinationAddress()});
        if (observer_) observer_(requests_.back());
        if (silent_ || !isDiscoveryRequest(datagram.data())) continue;
        socket_->writeDatagram(replyText(), datagram.senderAddress(),
                               static_cast<quint16>(datagram.senderPort()));
        ++answered_;
    }
}

void FakeDiscoveryResponder::addOptions(QCommandLineParser& parser) {
    parser.addOption(
        {"discovery-port", "Answer discovery on this UDP port (0: off).", "port", "0"});
    parser.addOption(
        {"discovery-name", "Receiver name in discovery answers.", "name", Script().name});
    parser.addOption({"discovery-features", "Feature word in discovery answers (hex).", "hex",
                      Script().features});
    parser.addOption(
        {"discovery-fps", "Frame rate in discovery answers (hex).", "hex", Script().fps});
}

bool FakeDiscoveryResponder::start(const QCommandLineParser& parser, const QString& address,
                                   QString* error) {
    const uint requested = parser.value("discovery-port").toUInt();
    if (requested == 0) return true;
    // Checked before the cast to 16 bits, which would turn 70000 into port 4464. The error pointer
    // must not be null here.
    if (requested > 65535) {
        *error = QStringLiteral("not a port: ") + parser.value("discovery-port");
        return false;
    }
    // No option sets the port named in the answer, so it keeps the Script default of 8121.
    Script script;
    script.name = parser.value("discovery-name");
    script.features = parser.value("discovery-features");
    script.fps = parser.value("discovery-fps");
    setScript(script);
    if (!listen(address, static_cast<quint16>(requested), error)) return false;
    std::printf("discovery: answering on %s:%u as \"%s\"\n", qPrintable(address), port(),
                qPrintable(script.name));
    // Output to a pipe is buffered; without the flush, a process waiting for this line could wait
    // until exit.
    std::fflush(stdout);
    return true;
}

KAVORA_REGISTER_FAKE_SERVICE(FakeDiscoveryResponder);

}  // namespace kavora::fake
