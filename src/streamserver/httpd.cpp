/*
 * Serves connections from one thread around poll: a pass takes a pending reset, builds the poll
 * set, accepts at most one peer, gives ready connections one read each and then checks whether to
 * go on. Connections sit in a table of fixed size whose slots are reused, and a half-parsed
 * request waits in its slot between reads. Other threads steer the loop through flags under
 * run_mutex, two atomic settings and an eventfd that cuts the wait short. The callbacks run on the
 * server thread without run_mutex held, so a slow one holds up the other connections.
 */
#include "streamserver/httpd.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "streamserver/contract.h"
#include "streamserver/netutils.h"
#include "streamserver/utils.h"

namespace {

// After running out of descriptors the server stops accepting this long, so that a connection
// that waits in the backlog does not spin the thread.
constexpr auto kAcceptPause = std::chrono::milliseconds(100);
constexpr int kListenBacklog = 5;
constexpr int kReadSize = 1024;

struct http_connection_s {
    int connected = 0;
    int socket_fd = -1;
    void* user_data = nullptr;
    http_request_t* request = nullptr;
};

}  // namespace

struct httpd_s {
    logger_t* logger = nullptr;
    httpd_callbacks_t callbacks{};
    int max_connections = 0;
    int open_connections = 0;
    std::vector<http_connection_s> connections;

    std::mutex run_mutex;  // guards running, joined and reset_request
    // running is the wish, joined the fact: start sets them to 1 and 0, stop sets running to 0
    // and, once the thread has ended, joined to 1. A thread that ends by itself on an error leaves
    // both as they are, so httpd_stop is still needed before the next start.
    int running = 0;
    int joined = 1;
    int reset_request = 0;
    std::thread thread;

    int server_fd = -1;
    int wake_fd = -1;  // written by stop and reset, so the thread's wait ends at once
    // Read without run_mutex, for each new request and each new connection, so a change leaves
    // those already begun as they are.
    std::atomic<int> body_limit{HTTP_REQUEST_DEFAULT_BODY_LIMIT};
    std::atomic<int> send_timeout_ms{HTTPD_DEFAULT_SEND_TIMEOUT_MS};
};

namespace {

// Adds 1 to the eventfd's counter, which makes it readable and ends the poll. Wakes before the
// next read add up, and one drainWake clears them all.
void wake(httpd_t* httpd) {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(httpd->wake_fd, &one, sizeof one);
}

// Sets the counter back to 0, without which poll would return at once on every pass. The
// descriptor is non-blocking, so a counter of 0 does not hold up httpd_start.
void drainWake(httpd_t* httpd) {
    uint64_t count;
    [[maybe_unused]] const ssize_t got = ::read(httpd->wake_fd, &count, sizeof count);
}

void httpd_remove_connection(httpd_t* httpd, http_connection_s* connection) {
    logger_write(httpd->logger, LOGGER_INFO, "Raop httpd_remove_connection");
    http_request_free(connection->request);
    connection->request = nullptr;
    httpd->callbacks.conn_destroy(connection->user_data);
    connection->user_data = nullptr;
    ::shutdown(connection->socket_fd, SHUT_WR);
    ::close(connection->socket_fd);
    connection->socket_fd = -1;
    connection->connected = 0;
    --httpd->open_connections;
}

void removeAll(httpd_t* httpd) {
    for (auto& connection : httpd->connections) {
        if (!connection.connected) continue;
        logger_write(httpd->logger, LOGGER_INFO, "Raop Removing connection for socket %d",
                     connection.socket_fd);
        httpd_remove_connection(httpd, &connection);
    }
}

bool isTransientAcceptError(int error) {
    switch (error) {
        case EINTR:
        case EAGAIN:
#if EWOULDBLOCK != EAGAIN
        case EWOULDBLOCK:
#endif
        case ECONNABORTED:
        // Network errors of the new connection that Linux reports through accept.
        case EPROTO:
        case ENETDOWN:
        case ENOPROTOOPT:
        case EHOSTDOWN:
        case ENONET:
        case EHOSTUNREACH:
        case EOPNOTSUPP:
        case ENETUNREACH:
            return true;
        default:
            return false;
    }
}

bool isExhaustionError(int error) {
    return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

// What the loop does next: kDone goes on, also when the one peer was refused or failed; kPause
// leaves the listener out of the poll set for kAcceptPause; kFatal ends the thread.
enum class AcceptResult { kDone, kPause, kFatal };

// Takes one peer from the backlog. The slot is filled last, after conn_init has agreed, so the
// earlier ways out need only close fd and leave the table as it was.
AcceptResult acceptConnection(httpd_t* httpd) {
    sockaddr_storage remote{};
    socklen_t remoteLength = sizeof remote;
    const int fd = ::accept4(httpd->server_fd, reinterpret_cast<sockaddr*>(&remote), &remoteLength,
                             SOCK_CLOEXEC);
    if (fd < 0) {
        // Kept before logging, as the calls inside the logger may change errno.
        const int error = errno;
        if (isTransientAcceptError(error)) {
            logger_write(httpd->logger, LOGGER_WARNING, "Raop Accept failed for now: %s",
                         std::strerror(error));
            return AcceptResult::kDone;
        }
        if (isExhaustionError(error)) {
            logger_write(httpd->logger, LOGGER_ERR, "Raop Accept socket error: %s, pausing accepts",
                         std::strerror(error));
            return AcceptResult::kPause;
        }
        logger_write(httpd->logger, LOGGER_ERR, "Raop error happened %s  %d",
                     "httpd_accept_connection", 234);
        logger_write(httpd->logger, LOGGER_ERR, "Raop Accept socket error");
        return AcceptResult::kFatal;
    }
    sockaddr_storage local{};
    socklen_t localLength = sizeof local;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) != 0) {
        ::close(fd);
        logger_write(httpd->logger, LOGGER_ERR, "Raop error happened %s  %d",
                     "httpd_accept_connection", 243);
        return AcceptResult::kDone;
    }
    logger_write(httpd->logger, LOGGER_INFO, "Raop Accepted %s client on socket %d", "IPv4", fd);

    http_connection_s* free = nullptr;
    for (auto& connection : httpd->connections) {
        if (!connection.connected) {
            free = &connection;
            break;
        }
    }
    if (!free) {
        logger_write(httpd->logger, LOGGER_INFO, "Max connections reached");
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
        return AcceptResult::kDone;
    }
    // The accepted socket is blocking, so this bounds how long a send waits for a slow peer. 2500
    // ms become 2 s and 500000 us, keeping the microseconds below one million.
    const int timeoutMs = httpd->send_timeout_ms.load();
    const timeval timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);

    int localBytes = 0;
    int remoteBytes = 0;
    // Both address pointers lead into local and remote on this stack, so conn_init must copy the
    // bytes it wants to keep.
    const unsigned char* localAddress =
        netutils_get_address(reinterpret_cast<sockaddr*>(&local), &localBytes);
    const unsigned char* remoteAddress =
        netutils_get_address(reinterpret_cast<sockaddr*>(&remote), &remoteBytes);
    void* userData = httpd->callbacks.conn_init(httpd->callbacks.opaque, localAddress, localBytes,
                                                remoteAddress, remoteBytes);
    if (!userData) {
        logger_write(httpd->logger, LOGGER_ERR, "Raop Error initialising connection on socket %d",
                     fd);
        ::close(fd);
        return AcceptResult::kDone;
    }
    ++httpd->open_connections;
    free->socket_fd = fd;
    free->connected = 1;
    free->user_data = userData;
    return AcceptResult::kDone;
}

// Repeats send until all bytes are taken, since one call may take fewer: of 3000 bytes with 2000
// taken, the next call starts at data + 2000 and asks for 1000. A send timeout or a closed peer
// gives false; MSG_NOSIGNAL keeps the closed peer from raising SIGPIPE, which by default ends the
// process.
bool sendAll(int fd, const char* data, int length) {
    int sent = 0;
    while (sent < length) {
        const ssize_t n = ::send(fd, data + sent, static_cast<size_t>(length - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<int>(n);
    }
    return true;
}

// One read of a connection: every request it completes is answered in order.
void readConnection(httpd_t* httpd, http_connection_s* connection) {
    char buffer[kReadSize];
    const ssize_t got = ::recv(connection->socket_fd, buffer, sizeof buffer, 0);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (got <= 0) {
        logger_write(httpd->logger, LOGGER_ERR, "Raop (read %d) Connection closed for err %d",
                     static_cast<int>(got), got < 0 ? errno : 0);
        httpd_remove_connection(httpd, connection);
        return;
    }
    const char* pending = buffer;
    int left = static_cast<int>(got);
    while (left > 0) {
        if (!connection->request) {
            connection->request = http_request_new();
            if (!connection->request) {
                logger_write(httpd->logger, LOGGER_ERR, "Raop Out of memory for a request");
                httpd_remove_connection(httpd, connection);
                return;
            }
            http_request_set_body_limit(connection->request, httpd->body_limit.load());
        }
        http_request_t* request = connection->request;
        const int unread = http_request_add_data(request, pending, left);
        if (http_request_has_error(request)) {
            logger_write(httpd->logger, LOGGER_ERR, "Raop Error in parsing: %s %d",
                         http_request_get_error_name(request),
                         rtsp_url_position(http_request_get_url(request)));
            httpd_remove_connection(httpd, connection);
            return;
        }
        // The request stays in its slot for the next read. buffer is gone by then, so this relies
        // on an incomplete request having taken all of pending.
        if (!http_request_is_complete(request)) {
            logger_write(httpd->logger, LOGGER_INFO,
                         "Raop Request not complete, waiting for more data...");
            return;
        }
        http_response_t* response = nullptr;
        httpd->callbacks.conn_request(connection->user_data, request, &response);
        http_request_free(request);
        // Cleared so that neither the next round nor httpd_remove_connection meets the freed
        // request.
        connection->request = nullptr;
        if (!response) {
            logger_write(httpd->logger, LOGGER_INFO, "Raop Didn't get response");
        } else {
            int length = 0;
            const char* data = http_response_get_data(response, &length);
            const bool sent = sendAll(connection->socket_fd, data, length);
            const bool disconnect = http_response_get_disconnect(response);
            http_response_free(response);
            if (!sent) {
                // The peer has a part of the answer at most: the connection cannot go on.
                logger_write(httpd->logger, LOGGER_ERR, "Raop Error in sending data");
                httpd_remove_connection(httpd, connection);
                return;
            }
            if (disconnect) {
                logger_write(httpd->logger, LOGGER_WARNING,
                             "Raop Disconnecting on software request");
                httpd_remove_connection(httpd, connection);
                return;
            }
        }
        // unread counts the bytes behind the finished request. With 1024 read and a request ending
        // after 300, unread is 724: pending moves on by 300 and the next round parses the rest
        // with a new request.
        pending += left - unread;
        left = unread;
    }
}

void httpd_thread(httpd_t* httpd) {
    using Clock = std::chrono::steady_clock;
    Clock::time_point acceptPausedUntil{};
    std::vector<pollfd> polled;
    std::vector<http_connection_s*> polledConnections;
    for (;;) {
        bool reset;
        {
            // Read and cleared under one lock: several resets before this point become one, and a
            // later one is kept for the next pass.
            std::lock_guard lock(httpd->run_mutex);
            reset = httpd->reset_request != 0;
            httpd->reset_request = 0;
        }
        // Runs after the lock is released, so a conn_destroy that calls httpd_is_running or
        // httpd_reset_connections does not deadlock on run_mutex.
        if (reset) {
            logger_write(httpd->logger, LOGGER_INFO, "Raop http reset and clear connections");
            removeAll(httpd);
        }

        polled.clear();
        polledConnections.clear();
        // The wake descriptor is entry 0, the listener entry 1 when accepting, and the connections
        // follow in the order of polledConnections. With slots 0 and 3 in use they are entries 2
        // and 3, or 1 and 2 without the listener.
        polled.push_back({httpd->wake_fd, POLLIN, 0});
        const auto now = Clock::now();
        const bool acceptPaused = now < acceptPausedUntil;
        const bool accepting = !acceptPaused && httpd->server_fd >= 0 &&
                               httpd->open_connections < httpd->max_connections;
        if (accepting) polled.push_back({httpd->server_fd, POLLIN, 0});
        for (auto& connection : httpd->connections) {
            if (!connection.connected) continue;
            polled.push_back({connection.socket_fd, POLLIN, 0});
            polledConnections.push_back(&connection);
        }
        int timeoutMs = -1;
        // The rest of the pause is rounded up, 40.3 ms to 41: rounded down, the last part of a
        // millisecond would give a timeout of 0 and spin. Without a pause poll waits with no
        // limit.
        if (acceptPaused)
            timeoutMs = static_cast<int>(
                std::chrono::ceil<std::chrono::milliseconds>(acceptPausedUntil - now).count());

        const int ready = ::poll(polled.data(), polled.size(), timeoutMs);
        if (ready < 0 && errno != EINTR) {
            logger_write(httpd->logger, LOGGER_ERR, "Raop Error in select");
            break;
        }
        bool fatal = false;
        if (ready > 0) {
            if (polled[0].revents) drainWake(httpd);
            const size_t first = accepting ? 2 : 1;
            if (accepting && polled[1].revents) {
                switch (acceptConnection(httpd)) {
                    case AcceptResult::kDone:
                        break;
                    case AcceptResult::kPause:
                        acceptPausedUntil = Clock::now() + kAcceptPause;
                        break;
                    case AcceptResult::kFatal:
                        fatal = true;
                        break;
                }
            }
            for (size_t i = 0; !fatal && i < polledConnections.size(); ++i) {
                http_connection_s* connection = polledConnections[i];
                // poll reports hang-ups and errors unasked, so these lead to a read as well, where
                // recv returns 0 or an error and the connection is removed.
                if (polled[first + i].revents && connection->connected)
                    readConnection(httpd, connection);
            }
        }
        if (fatal) break;
        std::lock_guard lock(httpd->run_mutex);
        if (!httpd->running) break;
    }
    removeAll(httpd);
    ::close(httpd->server_fd);
    httpd->server_fd = -1;
    logger_write(httpd->logger, LOGGER_ERR, "Raop HTTP thread Exiting ,Mirror can't running!");
}

}  // namespace

// The callbacks are copied, so the caller's struct may go away; the logger is kept as a pointer
// and must outlive the server. No thread or socket exists yet, so the early ways out need only
// delete.
httpd_t* httpd_init(logger_t* logger, const httpd_callbacks_t* callbacks, int max_connections) {
    STREAMSERVER_REQUIRE(logger && callbacks && max_connections > 0);
    STREAMSERVER_REQUIRE(callbacks->conn_init && callbacks->conn_request &&
                         callbacks->conn_destroy);
    auto* httpd = new (std::nothrow) httpd_s;
    if (!httpd) return nullptr;
    try {
        httpd->connections.resize(static_cast<size_t>(max_connections));
    } catch (const std::bad_alloc&) {
        delete httpd;
        return nullptr;
    }
    httpd->wake_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (httpd->wake_fd < 0) {
        delete httpd;
        return nullptr;
    }
    httpd->logger = logger;
    httpd->callbacks = *callbacks;
    httpd->max_connections = max_connections;
    return httpd;
}

void httpd_free(httpd_t* httpd) {
    if (!httpd) return;
    httpd_stop(httpd);
    ::close(httpd->wake_fd);
    delete httpd;
}

// Holds run_mutex throughout, so the new thread waits at its first lock until the flags are
// settled. *port is written once listen has succeeded; results 0, -1 and -2 leave it as it was.
int httpd_start(httpd_t* httpd, unsigned short* port) {
    STREAMSERVER_REQUIRE(httpd && port);
    std::lock_guard lock(httpd->run_mutex);
    if (httpd->running || !httpd->joined) return 0;
    uint16_t bound = *port;
    const int fd = netutils_init_socket(&bound, 0, 0);
    if (fd < 0) {
        logger_write(httpd->logger, LOGGER_ERR, "Raop Error initialising socket %d", errno);
        return -1;
    }
    if (::listen(fd, kListenBacklog) != 0) {
        logger_write(httpd->logger, LOGGER_ERR, "Raop Error listening to IPv4 socket");
        ::close(fd);
        return -2;
    }
    logger_write(httpd->logger, LOGGER_INFO, "Raop Initialized server socket success");
    *port = bound;
    httpd->server_fd = fd;
    drainWake(httpd);  // a stop's wake-up from before must not end the new thread
    httpd->running = 1;
    httpd->joined = 0;
    try {
        httpd->thread = std::thread(httpd_thread, httpd);
    } catch (const std::system_error& error) {
        logger_write(httpd->logger, LOGGER_ERR, "Raop Error starting the server thread: %s",
                     error.what());
        ::close(fd);
        httpd->server_fd = -1;
        httpd->running = 0;
        httpd->joined = 1;
        return -3;
    }
    return 1;
}

// Must not be called from a callback, as those run on the thread that is joined here. The caller
// that turns running to 0 does the join; another one finds it 0 and returns at once.
void httpd_stop(httpd_t* httpd) {
    STREAMSERVER_REQUIRE(httpd);
    {
        std::lock_guard lock(httpd->run_mutex);
        if (!httpd->running || httpd->joined) return;
        httpd->running = 0;
        wake(httpd);
    }
    // Joined without the lock: the thread takes run_mutex in every pass and could not end
    // otherwise.
    httpd->thread.join();
    std::lock_guard lock(httpd->run_mutex);
    httpd->joined = 1;
}

int httpd_is_running(httpd_t* httpd) {
    STREAMSERVER_REQUIRE(httpd);
    std::lock_guard lock(httpd->run_mutex);
    return httpd->running || !httpd->joined;
}

// Returns before the connections have ended. On a stopped server the flag stays set, and the next
// thread's first pass takes it with an empty table.
void httpd_reset_connections(httpd_t* httpd) {
    STREAMSERVER_REQUIRE(httpd);
    std::lock_guard lock(httpd->run_mutex);
    httpd->reset_request = 1;
    wake(httpd);
}

void httpd_set_body_limit(httpd_t* httpd, int bytes) {
    STREAMSERVER_REQUIRE(httpd && bytes > 0);
    httpd->body_limit = bytes;
}

void httpd_set_send_timeout(httpd_t* httpd, int milliseconds) {
    STREAMSERVER_REQUIRE(httpd && milliseconds > 0);
    httpd->send_timeout_ms = milliseconds;
}
