#include "streamserver/raop_rtp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "streamserver/contract.h"
#include "streamserver/netutils.h"
#include "streamserver/raop_buffer.h"
#include "streamserver/raop_rtp_internal.h"

namespace {

constexpr int kWaitMs = 5;
constexpr unsigned char kResendResponse = 0x56;
constexpr unsigned char kResendRequest = 0x55;

}  // namespace

namespace {

struct PendingEvents {
    int volume_changed = 0;
    float volume = 0;
    int flush = kNoFlush;
    std::vector<char> metadata;
    std::vector<char> coverart;
    int remote_control = 0;
    std::string dacp_id;
    std::string active_remote;
    int progress_changed = 0;
    uint32_t start = 0, current = 0, end = 0;
};

void closeSocket(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

int raop_rtp_process_events(raop_rtp_t* rtp, void* handle) {
    PendingEvents events;
    {
        std::lock_guard guard(rtp->run_mutex);
        if (!rtp->running) return 1;
        events.volume_changed = rtp->volume_changed;
        events.volume = rtp->volume;
        rtp->volume_changed = 0;
        events.flush = rtp->flush;
        rtp->flush = kNoFlush;
        events.metadata.swap(rtp->metadata);
        events.coverart.swap(rtp->coverart);
        events.remote_control = rtp->remote_control_pending;
        rtp->remote_control_pending = 0;
        events.dacp_id.swap(rtp->dacp_id);
        events.active_remote.swap(rtp->active_remote);
        events.progress_changed = rtp->progress_changed;
        rtp->progress_changed = 0;
        events.start = rtp->progress_start;
        events.current = rtp->progress_curr;
        events.end = rtp->progress_end;
    }
    const raop_callbacks_t& cb = rtp->callbacks;
    if (events.volume_changed && cb.audio_set_volume)
        cb.audio_set_volume(cb.reserved, handle, events.volume);
    if (events.flush != kNoFlush) {
        raop_buffer_flush(rtp->buffer, events.flush);
        if (cb.audio_flush) cb.audio_flush(cb.reserved, handle);
    }
    if (!events.metadata.empty() && cb.audio_set_metadata)
        cb.audio_set_metadata(cb.reserved, handle, events.metadata.data(),
                              static_cast<int>(events.metadata.size()));
    if (!events.coverart.empty() && cb.audio_set_coverart)
        cb.audio_set_coverart(cb.reserved, handle, events.coverart.data(),
                              static_cast<int>(events.coverart.size()));
    if (events.remote_control && cb.audio_remote_control_id)
        cb.audio_remote_control_id(cb.reserved, events.dacp_id.c_str(),
                                   events.active_remote.c_str());
    if (events.progress_changed && cb.audio_set_progress)
        cb.audio_set_progress(cb.reserved, handle, events.start, events.current, events.end);
    return 0;
}

namespace {

void raop_rtp_request_resend(void* opaque, unsigned short first, unsigned short count) {
    auto* rtp = static_cast<raop_rtp_t*>(opaque);
    logger_write(rtp->logger, LOGGER_DEBUG, "Got resend request %d %d", first, count);
    const unsigned short seqnum = rtp->control_seqnum++;
    const unsigned char packet[8] = {0x80,
                                     static_cast<unsigned char>(kResendRequest | 0x80),
                                     static_cast<unsigned char>(seqnum >> 8),
                                     static_cast<unsigned char>(seqnum),
                                     static_cast<unsigned char>(first >> 8),
                                     static_cast<unsigned char>(first),
                                     static_cast<unsigned char>(count >> 8),
                                     static_cast<unsigned char>(count)};
    if (::sendto(rtp->csock, packet, sizeof packet, MSG_NOSIGNAL,
                 reinterpret_cast<const sockaddr*>(&rtp->control_saddr),
                 rtp->control_saddr_len) < 0)
        logger_write(rtp->logger, LOGGER_WARNING, "Resend failed: %d", errno);
}

// Reads one datagram; its length, or -1 when none was read or it came from another peer.
ssize_t receiveFromPeer(raop_rtp_t* rtp, int fd, unsigned char* packet, size_t size,
                        sockaddr_storage* source, socklen_t* sourceLength) {
    *sourceLength = sizeof *source;
    const ssize_t got =
        ::recvfrom(fd, packet, size, 0, reinterpret_cast<sockaddr*>(source), sourceLength);
    if (got < 0) return -1;
    if (rtp->any_remote) return got;
    int length = 0;
    const unsigned char* address =
        netutils_get_address(reinterpret_cast<const sockaddr*>(source), &length);
    if (!rtp->remote_known || length != 4 || std::memcmp(address, rtp->remote, 4) != 0) return -1;
    return got;
}

void raop_rtp_thread_udp(raop_rtp_t* rtp) {
    // The peer's address: known from the start, since only its datagrams are taken.
    char remote[16] = {};
    if (rtp->remote_known && !rtp->any_remote)
        std::snprintf(remote, sizeof remote, "%d.%d.%d.%d", rtp->remote[0], rtp->remote[1],
                      rtp->remote[2], rtp->remote[3]);
    const raop_callbacks_t& cb = rtp->callbacks;
    void* handle = cb.audio_init(cb.context, cb.reserved, 16, 2, 44100, remote, rtp->codec_kind);
    std::vector<unsigned char> packet(RAOP_PACKET_MAX_LENGTH);
    if (!raop_rtp_process_events(rtp, handle)) {
        while (true) {
            pollfd fds[3] = {
                {rtp->csock, POLLIN, 0}, {rtp->tsock, POLLIN, 0}, {rtp->dsock, POLLIN, 0}};
            const int ready = ::poll(fds, 3, kWaitMs);
            if (ready < 0 && errno != EINTR) break;
            if (ready > 0 && (fds[0].revents & POLLIN)) {
                sockaddr_storage source{};
                socklen_t sourceLength = 0;
                const ssize_t got = receiveFromPeer(rtp, rtp->csock, packet.data(), packet.size(),
                                                    &source, &sourceLength);
                if (got >= 12) {
                    rtp->control_saddr = source;
                    rtp->control_saddr_len = sourceLength;
                    const unsigned char type = packet[1] & ~0x80;
                    logger_write(rtp->logger, LOGGER_DEBUG, "Got control packet of type 0x%02x",
                                 type);
                    if (type == kResendResponse && got - 4 >= 12)
                        raop_buffer_queue(rtp->buffer, packet.data() + 4, static_cast<int>(got - 4),
                                          1);
                }
            }
            if (ready > 0 && (fds[1].revents & POLLIN)) {
                logger_write(rtp->logger, LOGGER_INFO, "Would have timing packet in queue");
                // Timing packets are not used: read and let go.
                ::recv(rtp->tsock, packet.data(), packet.size(), 0);
            }
            if (ready > 0 && (fds[2].revents & POLLIN)) {
                sockaddr_storage source{};
                socklen_t sourceLength = 0;
                const ssize_t got = receiveFromPeer(rtp, rtp->dsock, packet.data(), packet.size(),
                                                    &source, &sourceLength);
                if (got >= 0 && source.ss_family == AF_INET) {
                    const auto* in = reinterpret_cast<const sockaddr_in*>(&source);
                    const auto* a = reinterpret_cast<const unsigned char*>(&in->sin_addr.s_addr);
                    std::snprintf(remote, sizeof remote, "%d.%d.%d.%d", a[0], a[1], a[2], a[3]);
                }
                if (got >= 12)
                    raop_buffer_queue(rtp->buffer, packet.data(), static_cast<int>(got), 1);
                const int no_resend = rtp->control_rport == 0;
                int length = 0;
                while (const unsigned char* audio =
                           raop_buffer_next(rtp->buffer, &length, no_resend))
                    cb.audio_process(cb.context, cb.reserved, handle, remote, audio, length,
                                     rtp->codec_kind);
                if (!no_resend)
                    raop_buffer_handle_resends(rtp->buffer, raop_rtp_request_resend, rtp);
            }
            if (raop_rtp_process_events(rtp, handle)) break;
        }
    }
    logger_write(rtp->logger, LOGGER_INFO, "Exiting UDP RAOP thread");
    cb.audio_destroy(cb.context, cb.reserved, handle, remote, rtp->codec_kind);
}

}  // namespace

raop_rtp_t* raop_rtp_init(logger_t* logger, const raop_callbacks_t* callbacks, int codec_kind) {
    STREAMSERVER_REQUIRE(logger && callbacks);
    std::unique_ptr<raop_rtp_s> rtp(new (std::nothrow) raop_rtp_s);
    if (!rtp) return nullptr;
    rtp->logger = logger;
    rtp->callbacks = *callbacks;
    rtp->codec_kind = codec_kind;
    rtp->buffer = raop_buffer_new(codec_kind);
    if (!rtp->buffer) return nullptr;
    return rtp.release();
}

void raop_rtp_free(raop_rtp_t* rtp) {
    if (!rtp) return;
    raop_rtp_stop(rtp);
    raop_buffer_free(rtp->buffer);
    delete rtp;
}

void raop_rtp_set_remote(raop_rtp_t* rtp, const unsigned char* address, int length) {
    STREAMSERVER_REQUIRE(rtp);
    std::lock_guard guard(rtp->run_mutex);
    rtp->remote_known = address && length == 4;
    if (rtp->remote_known) std::memcpy(rtp->remote, address, 4);
}

void raop_rtp_accept_any_remote(raop_rtp_t* rtp) {
    STREAMSERVER_REQUIRE(rtp);
    std::lock_guard guard(rtp->run_mutex);
    rtp->any_remote = 1;
}

int raop_rtp_start(raop_rtp_t* rtp, int use_udp, unsigned short control_rport,
                   unsigned short timing_rport, unsigned short* control_lport,
                   unsigned short* timing_lport, unsigned short* data_lport) {
    STREAMSERVER_REQUIRE(rtp && control_lport && timing_lport && data_lport);
    std::lock_guard guard(rtp->run_mutex);
    if (rtp->running || !rtp->joined) return 1;
    if (!use_udp) return raop_rtp_start_tcp(rtp, control_lport, timing_lport, data_lport);
    rtp->control_rport = control_rport;
    rtp->timing_rport = timing_rport;
    uint16_t cport = 0, tport = 0, dport = 0;
    rtp->csock = netutils_init_socket(&cport, 0, 1);
    rtp->tsock = rtp->csock < 0 ? -1 : netutils_init_socket(&tport, 0, 1);
    rtp->dsock = rtp->tsock < 0 ? -1 : netutils_init_socket(&dport, 0, 1);
    if (rtp->dsock < 0) {
        closeSocket(rtp->csock);
        closeSocket(rtp->tsock);
        logger_write(rtp->logger, LOGGER_INFO, "Initializing sockets failed");
        return -1;
    }
    rtp->control_lport = *control_lport = cport;
    rtp->timing_lport = *timing_lport = tport;
    rtp->data_lport = *data_lport = dport;
    rtp->running = 1;
    rtp->joined = 0;
    try {
        rtp->thread = std::thread(raop_rtp_thread_udp, rtp);
    } catch (const std::system_error&) {
        rtp->running = 0;
        rtp->joined = 1;
        closeSocket(rtp->csock);
        closeSocket(rtp->tsock);
        closeSocket(rtp->dsock);
        return -1;
    }
    return 0;
}

void raop_rtp_stop(raop_rtp_t* rtp) {
    STREAMSERVER_REQUIRE(rtp);
    {
        std::lock_guard guard(rtp->run_mutex);
        if (rtp->joined) return;
        rtp->running = 0;
    }
    rtp->thread.join();
    closeSocket(rtp->csock);
    closeSocket(rtp->tsock);
    closeSocket(rtp->dsock);
    raop_buffer_flush(rtp->buffer, -1);
    std::lock_guard guard(rtp->run_mutex);
    rtp->joined = 1;
}

int raop_rtp_is_running(raop_rtp_t* rtp) {
    STREAMSERVER_REQUIRE(rtp);
    std::lock_guard guard(rtp->run_mutex);
    return rtp->running;
}

void raop_rtp_set_volume(raop_rtp_t* rtp, float volume) {
    STREAMSERVER_REQUIRE(rtp);
    if (!std::isfinite(volume)) return;
    if (volume > 0.0f) volume = 0.0f;
    if (volume < -144.0f) volume = -144.0f;
    std::lock_guard guard(rtp->run_mutex);
    rtp->volume = volume;
    rtp->volume_changed = 1;
}

void raop_rtp_set_metadata(raop_rtp_t* rtp, const char* data, int length) {
    STREAMSERVER_REQUIRE(rtp);
    if (!data || length <= 0) return;
    std::lock_guard guard(rtp->run_mutex);
    rtp->metadata.assign(data, data + length);
}

void raop_rtp_set_coverart(raop_rtp_t* rtp, const char* data, int length) {
    STREAMSERVER_REQUIRE(rtp);
    if (!data || length <= 0) return;
    std::lock_guard guard(rtp->run_mutex);
    rtp->coverart.assign(data, data + length);
}

void raop_rtp_set_progress(raop_rtp_t* rtp, uint32_t start, uint32_t current, uint32_t end) {
    STREAMSERVER_REQUIRE(rtp);
    std::lock_guard guard(rtp->run_mutex);
    rtp->progress_start = start;
    rtp->progress_curr = current;
    rtp->progress_end = end;
    rtp->progress_changed = 1;
}

void raop_rtp_remote_control_id(raop_rtp_t* rtp, const char* dacp_id, const char* active_remote) {
    STREAMSERVER_REQUIRE(rtp);
    if (!dacp_id || !active_remote) return;
    std::lock_guard guard(rtp->run_mutex);
    rtp->dacp_id = dacp_id;
    rtp->active_remote = active_remote;
    rtp->remote_control_pending = 1;
}

void raop_rtp_flush(raop_rtp_t* rtp, int next_seqnum) {
    STREAMSERVER_REQUIRE(rtp);
    std::lock_guard guard(rtp->run_mutex);
    rtp->flush = next_seqnum;
}
