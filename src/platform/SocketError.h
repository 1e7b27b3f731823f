#pragma once
// Why a socket ended, by meaning. Callers map these to their own result codes.
#include <QString>

namespace kavora {

enum class SocketErrorKind {
    Refused,        // nobody listens at the address
    TimedOut,       // the connect did not complete within its time limit
    ClosedByPeer,   // the other side closed the connection
    NotConnected,   // an operation needed a connection that is not there
    ReadTimedOut,   // the current read did not complete within its time limit
    WriteTimedOut,  // the current write did not complete within its time limit
    Other,          // anything else (no route, reset, address in use, ...)
};

struct SocketError {
    SocketErrorKind kind = SocketErrorKind::Other;
    QString message;
};

const char* socketErrorKindName(SocketErrorKind kind);

}  // namespace kavora
