#include "fakereceiver/FakeDiscoveryStorm.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QByteArray>
#include <cstring>

namespace kavora::fake {

FakeDiscoveryStorm::FakeDiscoveryStorm(quint16 to, int addresses, int rounds)
    : to_(to), addresses_(addresses), rounds_(rounds) {}

FakeDiscoveryStorm::~FakeDiscoveryStorm() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

QString FakeDiscoveryStorm::addressOf(int i) {
    return QStringLiteral("127.0.%1.%2").arg(1 + i / 250).arg(1 + i % 250);
}

void FakeDiscoveryStorm::start() {
    thread_ = std::thread([this] { run(); });
}

void FakeDiscoveryStorm::run() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        finished_ = true;
        return;
    }
    sockaddr_in destination{};
    destination.sin_family = AF_INET;
    destination.sin_port = htons(to_);
    destination.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int round = 0; round < rounds_ && !stop_; ++round) {
        for (int i = 0; i < addresses_ && !stop_; ++i) {
            const QByteArray answer =
                QStringLiteral("PelkoBox516Pro:%1:8121:0:0:340:1e").arg(nameOf(i)).toUtf8();
            iovec io{const_cast<char*>(answer.constData()), std::size_t(answer.size())};
            alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
            msghdr message{};
            message.msg_name = &destination;
            message.msg_namelen = sizeof destination;
            message.msg_iov = &io;
            message.msg_iovlen = 1;
            message.msg_control = control;
            message.msg_controllen = sizeof control;
            cmsghdr* header = CMSG_FIRSTHDR(&message);
            header->cmsg_level = IPPROTO_IP;
            header->cmsg_type = IP_PKTINFO;
            header->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
            in_pktinfo info{};
            ::inet_pton(AF_INET, addressOf(i).toLatin1().constData(), &info.ipi_spec_dst);
            std::memcpy(CMSG_DATA(header), &info, sizeof info);
            if (::sendmsg(fd, &message, 0) > 0) ++sent_;
        }
    }
    ::close(fd);
    finished_ = true;
}

}  // namespace kavora::fake
