#pragma once
// Plain IPv4 socket helpers of the first camera-control protocol. Their messages go to standard
// error. Sends never raise SIGPIPE: a connection the peer has reset gives a send error.
#include <sys/types.h>
#include <cstddef>

namespace kavora {

inline constexpr int kByomSocketTcp = 0;
inline constexpr int kByomSocketUdp = 1;
inline constexpr int kByomSocketTimeoutMs = 3000;
// What byom_socket_recv returns when the peer has closed the connection (a time-out is 0).
inline constexpr ssize_t kByomSocketClosed = -2;

// A socket of the kind (kByomSocketUdp, else TCP) connected to ip:port with address reuse,
// keep-alive, no-delay and send and receive time-outs of timeoutMs; the connect itself may take
// at most timeoutMs. The descriptor, or -1 (the socket closed) on failure.
int byom_socket_connect(const char* ip, int port, int kind, int timeoutMs = kByomSocketTimeoutMs);

// Waits until fd is readable (mode 0), writable (1) or has an exceptional condition (2), at
// most ms (0: no limit). The ready count, 0 on time-out, -1 for an fd of 0 or less, a mode above
// 2, or a failed wait; an interrupted wait is resumed.
int byom_socket_check_fd(int fd, int mode, int ms);

// One receive after waiting up to timeoutMs for data: its byte count, 0 on time-out,
// kByomSocketClosed when the peer closed the connection, -1 on failure.
ssize_t byom_socket_recv(int fd, void* buffer, std::size_t size,
                         int timeoutMs = kByomSocketTimeoutMs);
// Sends all of the bytes, waiting up to timeoutMs each time the socket is full: the length, 0
// when nothing could be sent in time, -1 on failure (a partly sent request is a failure too).
ssize_t byom_socket_send(int fd, const void* bytes, std::size_t length,
                         int timeoutMs = kByomSocketTimeoutMs);
// 0, or -1 when closing fails.
int byom_socket_close(int fd);

}  // namespace kavora
