/*
 * Makes bound sockets and turns socket addresses and numeric hosts into raw address bytes in
 * network order. The helpers keep no state between calls. netutils_init_socket leaves errno for
 * its caller to report, as httpd_start does, while netutils_get_address returns a pointer into the
 * caller's own structure, valid only as long as that is.
 */
#include "streamserver/netutils.h"

#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

int netutils_setup() {
    return 0;
}

void netutils_teardown() {}

namespace {

// Closes fd and returns -1 with errno as it was on entry, since close may overwrite it.
int failWith(int fd) {
    const int error = errno;
    if (fd >= 0) ::close(fd);
    errno = error;
    return -1;
}

}  // namespace

int netutils_init_socket(uint16_t* port, int use_ipv6, int use_udp) {
    const int family = use_ipv6 ? AF_INET6 : AF_INET;
    const int fd = ::socket(family, (use_udp ? SOCK_DGRAM : SOCK_STREAM) | SOCK_CLOEXEC,
                            use_udp ? IPPROTO_UDP : IPPROTO_TCP);
    if (fd < 0) return -1;
    const int one = 1;
    sockaddr_storage bound{};
    socklen_t length;
    if (use_ipv6) {
        // Has to be set before bind. It keeps IPv4 traffic off this socket, so an IPv4 socket can
        // use the same port.
        if (::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one) != 0) return failWith(fd);
        sockaddr_in6 address{};
        address.sin6_family = AF_INET6;
        address.sin6_addr = in6addr_any;
        address.sin6_port = htons(*port);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            return failWith(fd);
    } else {
        // Lets bind succeed while old connections on the port are still in TIME_WAIT. Failure
        // costs only that, so the function goes on.
        if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0)
            std::printf("set resume address failed...\n");
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        address.sin_port = htons(*port);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            // printf may change errno, so it is put back for failWith to keep.
            const int error = errno;
            std::printf("------error------here------port:%d--------server_fd:%d-------\n", *port,
                        fd);
            std::printf("bind error reason:%s\n", std::strerror(error));
            errno = error;
            return failWith(fd);
        }
    }
    // getsockname reads the room from length and writes the size used. It supplies the port that
    // bind chose for 0; *port stays untouched on failure.
    length = sizeof bound;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) != 0) return failWith(fd);
    *port = ntohs(use_ipv6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                           : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    return fd;
}

const unsigned char* netutils_get_address(const struct sockaddr* address, int* length) {
    static const unsigned char kMappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    if (address->sa_family == AF_INET) {
        *length = 4;
        return reinterpret_cast<const unsigned char*>(
            &reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr);
    }
    if (address->sa_family == AF_INET6) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(
            &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr);
        // An IPv4-mapped address has the prefix in bytes 0 to 11 and the IPv4 address in bytes 12
        // to 15, so an IPv4 peer looks the same through either family.
        if (std::memcmp(bytes, kMappedPrefix, sizeof kMappedPrefix) == 0) {
            *length = 4;
            return bytes + 12;
        }
        *length = 16;
        return bytes;
    }
    *length = 0;
    return nullptr;
}

int netutils_resolve_address(int family, const char* host, unsigned char* buffer, int size) {
    if ((family != AF_INET && family != AF_INET6) || !host || !buffer || size <= 0) return -1;
    addrinfo hints{};
    hints.ai_family = family;
    // AI_NUMERICHOST rules out a name lookup, so a host name fails at once instead of waiting for
    // DNS.
    hints.ai_flags = AI_PASSIVE | AI_NUMERICHOST;
    addrinfo* results = nullptr;
    if (::getaddrinfo(host, nullptr, &hints, &results) != 0) return -1;
    int copied = -1;
    for (const addrinfo* entry = results; entry; entry = entry->ai_next) {
        if (entry->ai_family != family) continue;
        const void* bytes = family == AF_INET
                                ? static_cast<const void*>(
                                      &reinterpret_cast<sockaddr_in*>(entry->ai_addr)->sin_addr)
                                : static_cast<const void*>(
                                      &reinterpret_cast<sockaddr_in6*>(entry->ai_addr)->sin6_addr);
        const int length = family == AF_INET ? 4 : 16;
        // Only the first entry of the family counts. With AF_INET6 and a size of 4, 16 bytes do
        // not fit: buffer stays untouched and the result is -1.
        if (length <= size) {
            std::memcpy(buffer, bytes, static_cast<size_t>(length));
            copied = length;
        }
        break;
    }
    ::freeaddrinfo(results);
    return copied;
}
