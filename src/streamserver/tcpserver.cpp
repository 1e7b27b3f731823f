#include "streamserver/tcpserver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "streamserver/contract.h"
#include "streamserver/mirror_stream_buffer.h"
#include "streamserver/netutils.h"

namespace {

constexpr int kListenBacklog = 5;
constexpr int kReadSize = 1024;
constexpr int kPollTimeoutMs = 1005;

struct tcpserver_connection {
    bool active = false;
    int socket_fd = -1;
    char sender_ip[32] = {};
    mirror_stream_buffer_t* handler = nullptr;
};

}  // namespace

struct tag_tcpserver {
    int server_fd = -1;
    uint16_t configured_port = 0;  // 0: any free port at each start
    std::atomic<uint16_t> port{0};
    std::atomic<bool> stop_request{false};
    const raop_callbacks_t* callbacks = nullptr;
    std::thread thread;
    std::mutex mutex;  // serialises start and stop
    std::atomic<int> open_connections{0};
    tcpserver_connection connections[TCPSERVER_MAX_CONNECTIONS];
    mirror_packet_sink_t sink = nullptr;
    void* sink_opaque = nullptr;
    tcpserver_peer_filter_t filter = nullptr;
    void* filter_context = nullptr;
    int wake_fd = -1;  // written by stop, so the thread's wait ends at once
};

namespace {

void tcpserverCloseConnection(tag_tcpserver* server, tcpserver_connection* connection) {
    ::shutdown(connection->socket_fd, SHUT_WR);
    ::close(connection->socket_fd);
    connection->socket_fd = -1;
    connection->active = false;
    --server->open_connections;
    mirror_stream_buffer_free(connection->handler);
    connection->handler = nullptr;
}

void acceptConnection(tag_tcpserver* server) {
    sockaddr_in remote{};
    socklen_t remoteLength = sizeof remote;
    const int fd = ::accept4(server->server_fd, reinterpret_cast<sockaddr*>(&remote), &remoteLength,
                             SOCK_CLOEXEC);
    if (fd < 0) {
        // A peer that gave up before we took it, or descriptors running out, ends only this try.
        std::printf("error happened %s  %d\n", "tcpserver_accept_connection", 80);
        if (errno == EMFILE || errno == ENFILE)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return;
    }
    sockaddr_in local{};
    socklen_t localLength = sizeof local;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) < 0 ||
        remote.sin_family != AF_INET) {
        ::close(fd);
        std::printf("error happened %s  %d\n", "tcpserver_accept_connection", 93);
        return;
    }
    std::printf("Accepted %s client on socket %d\n", "IPv4", fd);
    char address[32] = {};
    const unsigned char* a = reinterpret_cast<const unsigned char*>(&remote.sin_addr.s_addr);
    std::snprintf(address, sizeof address, "%d.%d.%d.%d", a[0], a[1], a[2], a[3]);
    if (server->filter && !server->filter(server->filter_context, address)) {
        std::printf("tcpserver refused a stream from %s\n", address);
        ::close(fd);
        return;
    }
    tcpserver_connection* slot = nullptr;
    for (tcpserver_connection& connection : server->connections)
        if (!connection.active) {
            slot = &connection;
            break;
        }
    mirror_stream_buffer_t* handler =
        !slot          ? nullptr
        : server->sink ? mirror_stream_buffer_create_with_sink(server->sink, server->sink_opaque)
                       : mirror_stream_buffer_create(server->callbacks);
    if (!slot || !handler) {
        std::printf("Max connections reached\n");
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
    } else {
        std::memcpy(slot->sender_ip, address, sizeof address);
        ++server->open_connections;
        slot->socket_fd = fd;
        slot->active = true;
        slot->handler = handler;
    }
    std::printf("############################## new connection ##############################\n");
}

void readConnection(tag_tcpserver* server, tcpserver_connection* connection) {
    unsigned char bytes[kReadSize];
    const ssize_t got = ::recv(connection->socket_fd, bytes, sizeof bytes, 0);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (got > 0) {
        const int fed = mirror_stream_buffer_feed(connection->handler, connection->sender_ip, bytes,
                                                  static_cast<int>(got));
        if (fed != MIRROR_STREAM_FEED_OVERSIZED) return;
        std::printf("tcpserver closes a stream it cannot follow (socket %d)\n",
                    connection->socket_fd);
    } else {
        std::printf("(read %d) Connection closed for err %d\n", static_cast<int>(got), -1111);
    }
    tcpserverCloseConnection(server, connection);
}

void tcpserverThread(tag_tcpserver* server) {
    std::printf("tcpserver task start(%d)\n", server->port.load());
    while (!server->stop_request) {
        pollfd fds[TCPSERVER_MAX_CONNECTIONS + 2];
        tcpserver_connection* owners[TCPSERVER_MAX_CONNECTIONS + 2] = {};
        nfds_t count = 0;
        fds[count++] = pollfd{server->wake_fd, POLLIN, 0};
        const bool listening =
            server->open_connections < TCPSERVER_MAX_CONNECTIONS && server->server_fd >= 0;
        if (listening) fds[count++] = pollfd{server->server_fd, POLLIN, 0};
        const nfds_t firstConnection = count;
        for (tcpserver_connection& connection : server->connections)
            if (connection.active) {
                owners[count] = &connection;
                fds[count++] = pollfd{connection.socket_fd, POLLIN, 0};
            }
        const int ready = ::poll(fds, count, kPollTimeoutMs);
        if (ready == 0) continue;
        if (ready < 0) {
            if (errno == EINTR) continue;
            std::printf("Error in select\n");
            break;
        }
        if (server->stop_request) break;
        if (listening && (fds[1].revents & POLLIN)) acceptConnection(server);
        for (nfds_t i = firstConnection; i < count; ++i)
            if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) readConnection(server, owners[i]);
    }
    for (tcpserver_connection& connection : server->connections)
        if (connection.active) {
            std::printf("Removing connection for socket %d\n", connection.socket_fd);
            tcpserverCloseConnection(server, &connection);
        }
    ::close(server->server_fd);
    server->server_fd = -1;
}

}  // namespace

tag_tcpserver* tcpserverCreate(uint16_t port, const raop_callbacks_t* callbacks) {
    STREAMSERVER_REQUIRE(callbacks);
    tag_tcpserver* server = new (std::nothrow) tag_tcpserver;
    if (!server) return nullptr;
    server->configured_port = port;
    server->port = port;
    server->callbacks = callbacks;
    return server;
}

void tcpserverDestroy(tag_tcpserver* server) {
    if (!server) return;
    tcpserverStop(server);
    delete server;
}

void tcpserverSetPeerFilter(tag_tcpserver* server, tcpserver_peer_filter_t filter, void* context) {
    STREAMSERVER_REQUIRE(server);
    std::lock_guard guard(server->mutex);
    server->filter = filter;
    server->filter_context = context;
}

void tcpserverSetPacketSink(tag_tcpserver* server, mirror_packet_sink_t sink, void* opaque) {
    STREAMSERVER_REQUIRE(server);
    std::lock_guard guard(server->mutex);
    server->sink = sink;
    server->sink_opaque = opaque;
}

int tcpserverStart(tag_tcpserver* server) {
    STREAMSERVER_REQUIRE(server);
    std::lock_guard guard(server->mutex);
    if (server->thread.joinable()) return 0;
    uint16_t port = server->configured_port;
    const int fd = netutils_init_socket(&port, 0, 0);
    if (fd < 0) {
        std::printf("tcpserver start failed.(port = %d)\n", server->configured_port);
        return -1;
    }
    const int one = 1;
    if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) < 0) {
        ::close(fd);
        std::printf("tcpserver reuseaddr failed.(port = %d)\n", server->configured_port);
        return -1;
    }
    if (::listen(fd, kListenBacklog) < 0) {
        ::close(fd);
        std::printf("tcpserver listen failed.(port = %d)\n", server->configured_port);
        return -2;
    }
    const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0) {
        ::close(fd);
        return -3;
    }
    server->server_fd = fd;
    server->wake_fd = wake;
    server->port = port;
    server->stop_request = false;
    std::printf("tcpserver start.(port = %d) success\n", port);
    try {
        server->thread = std::thread(tcpserverThread, server);
    } catch (const std::system_error&) {
        ::close(server->server_fd);
        server->server_fd = -1;
        ::close(server->wake_fd);
        server->wake_fd = -1;
        return -3;
    }
    return 0;
}

void tcpserverStop(tag_tcpserver* server) {
    STREAMSERVER_REQUIRE(server);
    std::lock_guard guard(server->mutex);
    if (!server->thread.joinable()) return;
    server->stop_request = true;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(server->wake_fd, &one, sizeof one);
    server->thread.join();
    ::close(server->wake_fd);
    server->wake_fd = -1;
    server->stop_request = false;
}

uint16_t tcpserverGetPort(const tag_tcpserver* server) {
    STREAMSERVER_REQUIRE(server);
    return server->port;
}

int tcpserverOpenConnections(const tag_tcpserver* server) {
    STREAMSERVER_REQUIRE(server);
    return server->open_connections;
}
