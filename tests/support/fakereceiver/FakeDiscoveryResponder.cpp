#include "fakereceiver/FakeDiscoveryResponder.h"

#include <QCommandLineParser>
#include <QFile>
#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QUdpSocket>
#include <QtEndian>
#include <algorithm>
#include <cstdio>

namespace kavora::fake {

FakeDiscoveryResponder::FakeDiscoveryResponder() = default;
FakeDiscoveryResponder::~FakeDiscoveryResponder() = default;

bool FakeDiscoveryResponder::listen(const QString& address, quint16 port, QString* error) {
    delete socket_;
    socket_ = new QUdpSocket(this);
    socket_->setProxy(QNetworkProxy::NoProxy);  // no system proxy lookup on a loopback socket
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

// A snapshot request is the command datagram of kind 26 with the command "getScreenCap".
bool FakeDiscoveryResponder::isSnapshotRequest(const QByteArray& data) {
    if (data.size() != 50) return false;
    const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
    return qFromBigEndian<quint32>(bytes) == 26 && qFromBigEndian<quint32>(bytes + 12) == 12 &&
           data.mid(20, 12) == "getScreenCap";
}

QList<QByteArray> FakeDiscoveryResponder::snapshotFragments() const {
    QList<QByteArray> fragments;
    const QByteArray& jpeg = snapshot_.jpeg;
    const int size = std::max(1, snapshot_.fragmentSize);
    const auto count = static_cast<quint32>((jpeg.size() + size - 1) / size);
    for (quint32 i = 0; i < count; ++i) {
        const QByteArray payload = jpeg.mid(qsizetype(i) * size, size);
        QByteArray datagram(44, '\0');
        auto* header = reinterpret_cast<uchar*>(datagram.data());
        qToBigEndian<quint32>(1, header);
        qToBigEndian<quint32>(static_cast<quint32>(jpeg.size()), header + 16);
        qToBigEndian<quint32>(i, header + 20);
        qToBigEndian<quint32>(count - 1, header + 24);
        qToBigEndian<quint32>(static_cast<quint32>(payload.size()), header + 36);
        qToBigEndian<quint32>(snapshot_.rotation, header + 40);
        if (int(i) != snapshot_.dropFragment) fragments << datagram + payload;
    }
    if (snapshot_.swapLastTwo && fragments.size() >= 2)
        fragments.swapItemsAt(fragments.size() - 1, fragments.size() - 2);
    return fragments;
}

void FakeDiscoveryResponder::readPending() {
    while (socket_->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket_->receiveDatagram();
        if (requests_.size() >= kMaxRecorded) requests_.removeFirst();
        requests_.append({datagram.data(), datagram.senderAddress(),
                          static_cast<quint16>(datagram.senderPort()),
                          datagram.destinationAddress()});
        if (observer_) observer_(requests_.back());
        if (silent_) continue;
        if (isSnapshotRequest(datagram.data()) && !snapshot_.jpeg.isEmpty()) {
            for (const QByteArray& fragment : snapshotFragments())
                socket_->writeDatagram(fragment, datagram.senderAddress(),
                                       static_cast<quint16>(datagram.senderPort()));
            ++snapshotsAnswered_;
            continue;
        }
        if (!isDiscoveryRequest(datagram.data())) continue;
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
    parser.addOption({"snapshot-file",
                      "Answer snapshot requests on the discovery port with this JPEG.", "file"});
    parser.addOption({"snapshot-fragment-size", "Payload bytes per snapshot fragment.", "bytes",
                      QString::number(Snapshot().fragmentSize)});
    parser.addOption({"snapshot-drop", "Never send this fragment of a snapshot.", "index", "-1"});
    parser.addOption(
        {"snapshot-swap", "Send a snapshot's last fragment before the one in front of it."});
}

bool FakeDiscoveryResponder::start(const QCommandLineParser& parser, const QString& address,
                                   QString* error) {
    const uint requested = parser.value("discovery-port").toUInt();
    if (requested == 0) return true;
    if (requested > 65535) {
        *error = QStringLiteral("not a port: ") + parser.value("discovery-port");
        return false;
    }
    Script script;
    script.name = parser.value("discovery-name");
    script.features = parser.value("discovery-features");
    script.fps = parser.value("discovery-fps");
    setScript(script);
    if (parser.isSet("snapshot-file")) {
        QFile file(parser.value("snapshot-file"));
        if (!file.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("cannot read ") + file.fileName();
            return false;
        }
        Snapshot snapshot;
        snapshot.jpeg = file.readAll();
        snapshot.fragmentSize = std::max(1, parser.value("snapshot-fragment-size").toInt());
        snapshot.dropFragment = parser.value("snapshot-drop").toInt();
        snapshot.swapLastTwo = parser.isSet("snapshot-swap");
        setSnapshot(snapshot);
    }
    if (!listen(address, static_cast<quint16>(requested), error)) return false;
    std::printf("discovery: answering on %s:%u as \"%s\"\n", qPrintable(address), port(),
                qPrintable(script.name));
    std::fflush(stdout);
    return true;
}

KAVORA_REGISTER_FAKE_SERVICE(FakeDiscoveryResponder);

}  // namespace kavora::fake
