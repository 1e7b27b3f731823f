#include "byom/ByomSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kavora {

namespace {

void setTimeout(int fd, int option, int ms) {
    timeval tv{};
    tv.tv_sec = ms / 1000;
    tv.tv_usec = (ms % 1000) * 1000;
    ::setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv);
}

bool setBlocking(int fd, bool blocking) {
    const int flags = ::fcntl(fd, F_GETFL, 0);
    if (flags < 0) return false;
    return ::fcntl(fd, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK) == 0;
}

int failConnect(int fd, const char* reason) {
    std::fprintf(stderr, "%s\n", reason);
    ::close(fd);
    return -1;
}

}  // namespace

int byom_socket_connect(const char* ip, int port, int kind, int timeoutMs) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (!ip || port <= 0 || port > 65535 || ::inet_pton(AF_INET, ip, &address.sin_addr) != 1) {
        std::fprintf(stderr, "invalid address %s:%d\n", ip ? ip : "(none)", port);
        return -1;
    }
    const int fd = ::socket(AF_INET, kind == kByomSocketUdp ? SOCK_DGRAM : SOCK_STREAM, 0);
    if (fd < 0) {
        std::fprintf(stderr, "%s\n", std::strerror(errno));
        return -1;
    }
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    if (kind != kByomSocketUdp) ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    setTimeout(fd, SO_SNDTIMEO, timeoutMs);
    setTimeout(fd, SO_RCVTIMEO, timeoutMs);

    if (!setBlocking(fd, false)) return failConnect(fd, std::strerror(errno));
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (errno != EINPROGRESS) return failConnect(fd, std::strerror(errno));
        const int ready = byom_socket_check_fd(fd, 1, timeoutMs);
        if (ready == 0) return failConnect(fd, "connect timeout");
        if (ready < 0) return failConnect(fd, std::strerror(errno));
        int pending = 0;
        socklen_t length = sizeof pending;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &pending, &length) != 0)
            return failConnect(fd, std::strerror(errno));
        if (pending != 0) return failConnect(fd, std::strerror(pending));
    }
    if (!setBlocking(fd, true)) return failConnect(fd, std::strerror(errno));
    return fd;
}

int byom_socket_check_fd(int fd, int mode, int ms) {
    if (fd <= 0) {
        std::fprintf(stderr, "ERROR: invalid fd in check_fd %d\n", fd);
        return -1;
    }
    static constexpr short kEvents[] = {POLLIN, POLLOUT, POLLPRI};
    if (mode < 0 || mode > 2) return -1;
    pollfd entry{fd, kEvents[mode], 0};
    for (;;) {
        const int ready = ::poll(&entry, 1, ms > 0 ? ms : -1);
        if (ready > 0) return ready;
        if (ready == 0) {
            std::fprintf(stderr, "select timeout\n");
            return 0;
        }
        if (errno == EINTR) {
            std::fprintf(stderr, "%s: EINTR\n", __func__);
            continue;
        }
        if (errno == EAGAIN) {
            std::fprintf(stderr, "%s: EAGAIN\n", __func__);
        } else {
            std::fprintf(stderr, "%s: select failed: %s\n", __func__, std::strerror(errno));
        }
        return -1;
    }
}

ssize_t byom_socket_recv(int fd, void* buffer, std::size_t size, int timeoutMs) {
    const int ready = byom_socket_check_fd(fd, 0, timeoutMs);
    if (ready == 0) {
        std::fprintf(stderr, "Timeout on read\n");
        return 0;
    }
    if (ready < 0) return ready;
    const ssize_t got = ::recv(fd, buffer, size, 0);
    if (got == 0) return kByomSocketClosed;
    return got < 0 ? -1 : got;
}

ssize_t byom_socket_send(int fd, const void* bytes, std::size_t length, int timeoutMs) {
    const auto* at = static_cast<const char*>(bytes);
    std::size_t sent = 0;
    while (sent < length) {
        const int ready = byom_socket_check_fd(fd, 1, timeoutMs);
        if (ready == 0) {
            std::fprintf(stderr, "Timeout on write\n");
            return sent == 0 ? 0 : -1;
        }
        if (ready < 0) return ready;
        const ssize_t wrote = ::send(fd, at + sent, length - sent, MSG_NOSIGNAL);
        if (wrote < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return -1;
        }
        sent += static_cast<std::size_t>(wrote);
    }
    return static_cast<ssize_t>(length);
}

int byom_socket_close(int fd) {
    return ::close(fd) == 0 ? 0 : -1;
}

}  // namespace kavora
