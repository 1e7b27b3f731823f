#pragma once
// The receiver's direct-cast port (51060): the sender's RTSP-style heartbeats come in, each one
// recorded as one message (header lines, empty line and any body); answers and the receiver's
// JSON commands go out as scripted.
//
// On request it answers every heartbeat with "RTSP/1.0 200 OK" and its CSeq (after the script's
// own rules), and pushes the start (768) and stop (769) commands.
#include <QList>
#include <QString>
#include <atomic>

#include "fakereceiver/FakeTcpPort.h"

namespace kavora::fake {

class FakeDirectCastPort : public FakeTcpPort {
public:
    // One heartbeat as the sender wrote it.
    struct Heartbeat {
        int connection = 0;
        QString requestLine;  // "OPTIONS rtsp://<address> RTSP/1.0"
        long long cseq = -1;
        QString name;
        int status = -1;
        QString system;
        QString contentLength;
    };

    FakeDirectCastPort();

    void answerHeartbeats(bool answer);
    // Pushes {"command":<command>} on one connection (the latest when 0).
    void sendCommand(int command, int connection = 0);
    void silence() { script().setSilent(true); }

    QList<Heartbeat> heartbeats() const;
    static Heartbeat parseHeartbeat(const QByteArray& message);
    int latestConnection() const { return recording().connectionCount(); }

private:
    std::atomic<bool> answering_{false};
    std::atomic<bool> ruleAdded_{false};
};

}  // namespace kavora::fake
