#pragma once
// The receiver's side of discovery: every discovery request that reaches its UDP socket is
// answered with one datagram, back to the sender's address and port, naming the receiver and
// stating its feature word and frame rate. On the same port it answers snapshot requests with a
// JPEG in fragments behind their 44-byte header (fragments can be dropped or swapped). It can
// fall silent (requests are still recorded).
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

#include "fakereceiver/FakeService.h"

class QUdpSocket;

namespace kavora::fake {

class FakeDiscoveryResponder : public QObject, public FakeService {
public:
    struct Script {
        QString name = QStringLiteral("Fake Receiver");
        int port = 8121;
        QString features = QStringLiteral("340");  // hexadecimal text
        QString fps = QStringLiteral("1e");        // hexadecimal text
    };
    // The snapshot answer: the JPEG cut into payloads of fragmentSize bytes.
    struct Snapshot {
        QByteArray jpeg;
        int fragmentSize = 1200;
        int dropFragment = -1;     // this fragment is never sent
        bool swapLastTwo = false;  // the last fragment goes out before the one in front of it
        quint32 rotation = 0;
    };
    struct Request {
        QByteArray data;
        QHostAddress from;
        quint16 fromPort = 0;
        QHostAddress to;  // the datagram's destination (a broadcast address, say)
    };

    FakeDiscoveryResponder();
    ~FakeDiscoveryResponder() override;

    // Binds address:port (port 0: a port of the system's choice); false with error set when it
    // cannot.
    bool listen(const QString& address, quint16 port, QString* error = nullptr);
    quint16 port() const;

    void setScript(const Script& script) { script_ = script; }
    // Answers this text as it stands instead of the scripted answer (odd answers).
    void setRawReply(const QByteArray& reply) { rawReply_ = reply; }
    void setSilent(bool silent) { silent_ = silent; }
    void setSnapshot(const Snapshot& snapshot) { snapshot_ = snapshot; }
    // The datagrams of one snapshot answer, in the order they are sent.
    QList<QByteArray> snapshotFragments() const;
    int snapshotsAnswered() const { return snapshotsAnswered_; }
    // Told about every request as it arrives.
    void setRequestObserver(std::function<void(const Request&)> observer) {
        observer_ = std::move(observer);
    }
    // The answer to one request.
    QByteArray replyText() const;

    // The last requests (at most kMaxRecorded), answered or not.
    const QList<Request>& requests() const { return requests_; }
    static constexpr int kMaxRecorded = 1000;
    int answered() const { return answered_; }

    // FakeService
    QString name() const override { return QStringLiteral("discovery"); }
    void addOptions(QCommandLineParser& parser) override;
    bool start(const QCommandLineParser& parser, const QString& address, QString* error) override;

private:
    void readPending();
    static bool isDiscoveryRequest(const QByteArray& data);
    static bool isSnapshotRequest(const QByteArray& data);

    QUdpSocket* socket_ = nullptr;
    Script script_;
    QByteArray rawReply_;
    bool silent_ = false;
    QList<Request> requests_;
    std::function<void(const Request&)> observer_;
    int answered_ = 0;
    Snapshot snapshot_;
    int snapshotsAnswered_ = 0;
};

}  // namespace kavora::fake
