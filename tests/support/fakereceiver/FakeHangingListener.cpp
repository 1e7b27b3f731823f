/*
 * Makes a loopback address where further TCP connects hang, by listening with the smallest backlog
 * and filling it with connections of its own that nobody accepts. The listener and the fillers
 * stay open until the object is destroyed, and the address hangs only that long.
 */
#include "fakereceiver/FakeHangingListener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QThread>
#include <cerrno>
#include <cstring>

namespace kavora::fake {
namespace {

constexpr int kFillers = 4;  // more than the smallest backlog the system grants

}  // namespace

FakeHangingListener::~FakeHangingListener() {
    for (const int fd : fillers_)
        ::close(fd);
    if (listener_ >= 0) ::close(listener_);
}

bool FakeHangingListener::listen(const QString& address, quint16 port, QString* error) {
    auto fail = [error](const char* what) {
        if (error) *error = QStringLiteral("%1: %2").arg(what, std::strerror(errno));
        return false;
    };
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    // Only loopback is taken: an IPv4 address that parses but does not begin with "127." is
    // refused too.
    if (::inet_pton(AF_INET, address.toLatin1().constData(), &addr.sin_addr) != 1 ||
        !address.startsWith(QLatin1String("127."))) {
        if (error) *error = QStringLiteral("not a loopback address: %1").arg(address);
        return false;
    }
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (listener_ < 0) return fail("socket");
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        return fail("bind");
    if (::listen(listener_, 0) != 0) return fail("listen");
    // Reads the bound address back, since with port 0 the system picks the port. The fillers below
    // connect to this same address.
    socklen_t length = sizeof addr;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &length);
    port_ = ntohs(addr.sin_port);
    for (int i = 0; i < kFillers; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (fd < 0) return fail("socket");
        // Stored before connecting, so the destructor closes it even when the connect fails.
        fillers_.push_back(fd);
        // The sockets do not block, so EINPROGRESS is the normal result; a blocking connect would
        // itself hang once the backlog is full.
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 &&
            errno != EINPROGRESS)
            return fail("connect");
    }
    QThread::msleep(100);  // the first fillers take the backlog's places
    return true;
}

}  // namespace kavora::fake
