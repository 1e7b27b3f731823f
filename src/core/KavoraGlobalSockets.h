#pragma once
// The three process-wide connections to the receiver:
// - the command socket (text commands to port 8121), working and delivering on the main thread;
// - the session-control socket (JSON lines to port 57395) and the direct-cast socket
//   (heartbeats out and commands in, port 51060), each delivering on a labelled queue that is
//   made together with it.
// Creating a socket of a kind replaces the one before: the old one's delegate hears nothing
// more; a replaced command socket's queued writes still go out before it closes, a replaced
// channel socket is closed at once (it is replaced because the receiver fell silent). The send
// functions may be called from any thread, also while the main thread replaces the socket; the
// creators run on the main thread.
#include <QString>
#include <cstdint>
#include <memory>

#include "platform/AsyncSocket.h"

namespace kavora::KavoraGlobal {

using SocketPtr = std::shared_ptr<AsyncSocket>;

// Read tags: the first read of a new session-control socket and of a new direct-cast socket,
// and the tag of everything the direct-cast heartbeat writes and reads.
inline constexpr long kMasterConFirstReadTag = 110;
inline constexpr long kDirectCastFirstReadTag = 111;
inline constexpr long kDirectCastTag = 51060;

inline constexpr char kMasterControlQueueLabel[] = "com.kavora.KavoraPub.masterControl";
inline constexpr char kDirectCastQueueLabel[] = "com.kavora.KavoraPub.directCast";

// Options of a socket to a receiver: at most limit bytes held unread (InputLimits), what comes
// past it discarded with one log line that names the socket.
AsyncSocket::Options receiverSocketOptions(const char* name, std::int64_t limit);

// The command socket. Returns it, or none when the attempt cannot be started (the old socket is
// replaced either way). Connects within Timings::commandConnectTimeout; a read with tag 0 waits.
SocketPtr CreateSocket(const QString& host, std::int64_t port, AsyncSocketDelegate* delegate);
SocketPtr getCommandSocket();
// Yes only when a command socket exists, is connected, and is connected to host.
bool isSocketConnected(const QString& host);

// The delegate of all three sockets (none: they stay open and deliver nothing); their user data
// is cleared.
void setSocketDelegate(AsyncSocketDelegate* delegate);

// The session-control socket: no connect time limit, first read tag 110.
SocketPtr createMasterConSocket(const QString& host, std::int64_t port,
                                AsyncSocketDelegate* delegate);
SocketPtr getMasterConSocket();
// The text's UTF-8 bytes with write tag 0, then a read with tag 0; nothing without a socket.
void sendCommandToReceive(const QString& text);

// The direct-cast socket: no connect time limit, first read tag 111.
SocketPtr createDirectCastSocket(const QString& host, std::int64_t port,
                                 AsyncSocketDelegate* delegate);
SocketPtr getDirectCastSocket();
// The text's UTF-8 bytes with write tag 51060, then a read with tag 51060.
void directCastSendCommandToReceive(const QString& text);

// The end of a session: both channel sockets let go, each closing once its queued writes (the
// last "disconnect") have gone out; their delegates hear nothing more.
void closeChannelSockets();

// Lets go of all three as a replacement would (at exit and between tests).
void releaseSockets();

}  // namespace kavora::KavoraGlobal
