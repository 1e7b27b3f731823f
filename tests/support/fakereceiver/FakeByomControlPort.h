#pragma once
// The receiver's first camera-control port (8700): the sender's RTSP-style "SETUP" requests
// (with a JSON body) and "OPTIONS" heartbeats come in, each recorded as one message.
//
// Once answerRequests() is called it answers every request after the script's own rules with
// "RTSP/1.0 200 OK", the request's CSeq and, when it has something to say, a JSON body: the
// camera's availability ("byom_tx_avalible", as the JSON value set) in every answer, and the
// permission ("byom_rx_command") in the answer to a permission request.
#include <QByteArray>
#include <QList>
#include <QString>
#include <atomic>
#include <mutex>

#include "fakereceiver/FakeTcpPort.h"

namespace kavora::fake {

class FakeByomControlPort : public FakeTcpPort {
public:
    struct Request {
        int connection = 0;
        QString requestLine;  // "SETUP rtsp://<address> RTSP/1.0"
        long long cseq = -1;
        long long version = -1;
        int command = -1;  // -1 for a heartbeat
        long long contentLength = -1;
        QByteArray body;
        QString txCommand;  // the body's "byom_tx_command"
    };
    enum class Permission { None, Allow, Deny };

    FakeByomControlPort();

    void answerRequests();
    void setPermission(Permission permission);
    // The JSON text of "byom_tx_avalible" ("1", "2", "\"0\"", "true"); empty leaves it out.
    void setAvailable(const QByteArray& json);
    void silence() { script().setSilent(true); }

    QList<Request> requests() const;
    QList<Request> requests(int connection) const;
    static Request parseRequest(const QByteArray& message);
    // The answer to one request as answerRequests() gives it.
    QByteArray answerFor(const QByteArray& message) const;

private:
    std::atomic<bool> answering_{false};
    mutable std::mutex lock_;
    Permission permission_ = Permission::None;
    QByteArray available_;
};

}  // namespace kavora::fake
