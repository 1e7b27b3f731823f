// The RTP receiver's stream-socket form: one peer connects to a TCP port and sends each RTP
// packet framed as "$", channel 0, a 16-bit big-endian length and the packet. The packets carry
// no usable sequence numbers, so each takes the next turn.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "streamserver/netutils.h"
#include "streamserver/raop_rtp_internal.h"

namespace {

constexpr int kWaitMs = 5;
constexpr size_t kFrameHeader = 4;

bool fromPeer(const raop_rtp_t* rtp, const sockaddr_storage& source) {
    if (rtp->any_remote) return true;
    int length = 0;
    const unsigned char* address =
        netutils_get_address(reinterpret_cast<const sockaddr*>(&source), &length);
    return rtp->remote_known && length == 4 && std::memcmp(address, rtp->remote, 4) == 0;
}

void raop_rtp_thread_tcp(raop_rtp_t* rtp) {
    const raop_callbacks_t& cb = rtp->callbacks;
    char remote[16] = {};
    int client = -1;
    // A whole frame of the largest packet fits, with its header.
    std::vector<unsigned char> buffer(RAOP_PACKET_MAX_LENGTH + kFrameHeader);
    size_t held = 0;
    while (!raop_rtp_process_events(rtp, nullptr)) {
        pollfd wait{client >= 0 ? client : rtp->dsock, POLLIN, 0};
        const int ready = ::poll(&wait, 1, kWaitMs);
        if (ready < 0) {
            if (errno == EINTR) continue;
            logger_write(rtp->logger, LOGGER_INFO, "Error in select");
            break;
        }
        if (ready == 0) continue;
        if (client < 0) {
            sockaddr_storage source{};
            socklen_t sourceLength = sizeof source;
            const int fd = ::accept4(rtp->dsock, reinterpret_cast<sockaddr*>(&source),
                                     &sourceLength, SOCK_CLOEXEC);
            if (fd < 0) {
                logger_write(rtp->logger, LOGGER_INFO, "Error in accept %d %s", errno,
                             std::strerror(errno));
                break;
            }
            if (!fromPeer(rtp, source)) {
                ::close(fd);
                continue;
            }
            logger_write(rtp->logger, LOGGER_INFO, "Accepting client");
            if (source.ss_family == AF_INET) {
                const auto* in = reinterpret_cast<const sockaddr_in*>(&source);
                const auto* a = reinterpret_cast<const unsigned char*>(&in->sin_addr.s_addr);
                std::snprintf(remote, sizeof remote, "%d.%d.%d.%d", a[0], a[1], a[2], a[3]);
            }
            client = fd;
            continue;
        }
        const ssize_t got = ::recv(client, buffer.data() + held, buffer.size() - held, 0);
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            logger_write(rtp->logger, LOGGER_INFO, "Error in recv");
            break;
        }
        if (got == 0) {
            logger_write(rtp->logger, LOGGER_INFO, "TCP socket closed");
            break;
        }
        held += size_t(got);
        bool broken = false;
        size_t at = 0;
        while (held - at >= kFrameHeader) {
            const unsigned char* frame = buffer.data() + at;
            if (frame[0] != '$' || frame[1] != 0) {
                broken = true;
                break;
            }
            const size_t length = (size_t(frame[2]) << 8) | frame[3];
            if (length > size_t(RAOP_PACKET_MAX_LENGTH)) {
                logger_write(rtp->logger, LOGGER_INFO, "Error, packet too long %d", int(length));
                broken = true;
                break;
            }
            if (held - at < kFrameHeader + length) break;
            // Without sequence numbers a packet takes the turn due now, so each is handed out
            // before the next is stored.
            raop_buffer_queue(rtp->buffer, frame + kFrameHeader, int(length), 0);
            at += kFrameHeader + length;
            int audioLength = 0;
            while (const unsigned char* audio = raop_buffer_next(rtp->buffer, &audioLength, 1))
                cb.audio_process(cb.context, cb.reserved, nullptr, remote, audio, audioLength,
                                 rtp->codec_kind);
        }
        std::memmove(buffer.data(), buffer.data() + at, held - at);
        held -= at;
        if (broken) break;
    }
    if (client >= 0) ::close(client);
    logger_write(rtp->logger, LOGGER_INFO, "Exiting TCP RAOP thread");
    cb.audio_destroy(cb.context, cb.reserved, nullptr, remote, rtp->codec_kind);
}

}  // namespace

int raop_rtp_start_tcp(raop_rtp_t* rtp, unsigned short* control_lport, unsigned short* timing_lport,
                       unsigned short* data_lport) {
    uint16_t port = 0;
    rtp->dsock = netutils_init_socket(&port, 0, 0);
    if (rtp->dsock < 0 || ::listen(rtp->dsock, 1) != 0) {
        if (rtp->dsock >= 0) ::close(rtp->dsock);
        rtp->dsock = -1;
        logger_write(rtp->logger, LOGGER_INFO, "Initializing sockets failed");
        return -1;
    }
    rtp->control_lport = *control_lport = 0;
    rtp->timing_lport = *timing_lport = 0;
    rtp->data_lport = *data_lport = port;
    rtp->running = 1;
    rtp->joined = 0;
    try {
        rtp->thread = std::thread(raop_rtp_thread_tcp, rtp);
    } catch (const std::system_error&) {
        rtp->running = 0;
        rtp->joined = 1;
        ::close(rtp->dsock);
        rtp->dsock = -1;
        return -1;
    }
    return 0;
}
