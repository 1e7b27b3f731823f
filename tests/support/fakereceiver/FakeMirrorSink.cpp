/*
 * Accepts mirror streams over TCP one at a time, cuts each into header and payload, and keeps a
 * record per packet, optionally with an H.264 dump. listen() prepares the socket on the caller's
 * thread and starts run() on a second one; run() hands an accepted client to serve(), which gets
 * its bytes through readFully(). The two threads meet in packets_, guarded by lock_, and in
 * atomics that steer the reader: stopping_, closeNow_ and readRate_. Waits for data are cut into
 * 50 ms polls, so a stop or close request is noticed even when the peer is quiet.
 */
#include "fakereceiver/FakeMirrorSink.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "streamserver/mirror_packet_header.h"

namespace kavora::fake {
namespace {

// Monotonic, so differences between two arrivals stay right when the wall clock is set; 12 s and
// 345678901 ns give 12345.
std::uint64_t nowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::uint64_t(now.tv_sec) * 1000 + std::uint64_t(now.tv_nsec) / 1000000;
}

}  // namespace

// The thread has to be joined before thread_ is destroyed, as destroying a joinable std::thread
// terminates the process.
FakeMirrorSink::~FakeMirrorSink() {
    stop();
}

bool FakeMirrorSink::listen(const Options& options, QString* error) {
    options_ = options;
    // Copied out of options_ into an atomic because setReadBytesPerSecond() may change it while
    // the thread reads; options_ itself stays as it is once the thread runs.
    readRate_ = options.readBytesPerSecond;
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // Has to come before listen(): accepted sockets take their buffer size from the listening one,
    // and the TCP window scale is settled during the handshake.
    if (options.receiveBufferBytes > 0)
        setsockopt(listenFd_, SOL_SOCKET, SO_RCVBUF, &options.receiveBufferBytes,
                   sizeof options.receiveBufferBytes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(options.port);
    // inet_pton takes only a numeric IPv4 address, so a host name such as "localhost" ends here as
    // a failure too.
    if (inet_pton(AF_INET, options.address.toLatin1().constData(), &addr.sin_addr) != 1 ||
        ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listenFd_, 4) != 0) {
        if (error)
            *error =
                QStringLiteral("cannot listen on %1:%2").arg(options.address).arg(options.port);
        ::close(listenFd_);
        listenFd_ = -1;
        return false;
    }
    // With port 0 the system picks a free one; reading the address back makes port() return the
    // real number.
    socklen_t len = sizeof addr;
    getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // serve() opens the file for appending so that successive connections share it; removing it
    // here keeps an earlier run's data out.
    if (!options.h264Path.isEmpty()) QFile::remove(options.h264Path);
    // Started last, because the thread reads options_ and listenFd_ without a lock.
    thread_ = std::thread([this] { run(); });
    return true;
}

// The order matters: raise the flag, wait for the thread, then close. Closing earlier could leave
// the thread polling a descriptor number that has since been given to something else. A second
// call finds nothing left to join or close.
void FakeMirrorSink::stop() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
    if (listenFd_ >= 0) ::close(listenFd_);
    listenFd_ = -1;
}

std::vector<FakeMirrorSink::Packet> FakeMirrorSink::packets() const {
    std::lock_guard guard(lock_);
    return packets_;
}

void FakeMirrorSink::run() {
    while (!stopping_) {
        pollfd p{listenFd_, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        // Drops a closeConnection() request that was meant for an earlier stream, which would
        // otherwise end this one at its first read.
        closeNow_ = false;
        clientFd_ = fd;
        serve(fd, ++connections_);
        // Cleared before the close, so connected() is already false when the peer can notice the
        // end of the stream.
        clientFd_ = -1;
        ::close(fd);
    }
}

// Returns true only with all length bytes in out. A stop, a close request, the peer's end of
// stream or a socket error gives false, and a partly filled buffer is then to be ignored.
bool FakeMirrorSink::readFully(int fd, std::uint8_t* out, std::size_t length) {
    std::size_t got = 0;
    while (got < length) {
        if (stopping_ || closeNow_) return false;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        std::size_t want = length - got;
        // Read afresh in each round, so a new rate takes effect in the middle of a payload. A
        // round takes at most a hundredth of the rate and then sleeps 10 ms: 50000 bytes a second
        // means up to 500 bytes per round. The minimum of 1 keeps small rates from asking recv for
        // zero bytes, whose result 0 would look like the end of the stream.
        const int rate = readRate_;
        if (rate > 0) want = std::min<std::size_t>(want, std::max(1, rate / 100));
        const ssize_t n = ::recv(fd, out + got, want, 0);
        if (n <= 0) return false;
        got += std::size_t(n);
        if (rate > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Runs until the stream ends, is cut short or reaches its packet limit; run() owns fd and closes
// it afterwards. If the dump file cannot be opened, file stays null and packets are still
// recorded.
void FakeMirrorSink::serve(int fd, int connection) {
    FILE* file = nullptr;
    if (!options_.h264Path.isEmpty())
        file = std::fopen(options_.h264Path.toLocal8Bit().constData(), "ab");
    std::vector<std::uint8_t> payload;
    int count = 0;
    for (;;) {
        std::uint8_t raw[MIRROR_PACKET_HEADER_SIZE];
        if (!readFully(fd, raw, sizeof raw)) break;
        const mirror_packet_header header = mirror_packet_header_read(raw);
        payload.resize(header.payload_size);
        // A packet whose payload breaks off is dropped: nothing is recorded or written until the
        // payload is complete.
        if (header.payload_size > 0 && !readFully(fd, payload.data(), payload.size())) break;
        Packet packet;
        packet.connection = connection;
        packet.type = header.type;
        packet.length = header.payload_size;
        // The fraction counts 2^32 parts of a second and is rounded to the nearest millisecond: 7
        // seconds with fraction 2147483648 gives 7500.
        packet.sendMs = std::uint64_t(header.time_seconds) * 1000 +
                        std::uint64_t((double(header.time_fraction) / 4294967296.0) * 1000.0 + 0.5);
        packet.arrivalMs = nowMs();
        if (options_.keepPayloads)
            packet.payload = QByteArray(reinterpret_cast<const char*>(payload.data()),
                                        qsizetype(payload.size()));
        // Packets of other types are recorded below but kept out of the file, so that it holds
        // only codec data.
        if (file && (header.type == MIRROR_PACKET_SCREEN_CONFIG ||
                     header.type == MIRROR_PACKET_SCREEN_FRAME)) {
            std::fwrite(payload.data(), 1, payload.size(), file);
            // Flushed per packet so the file can be inspected while the stream is still running.
            std::fflush(file);
        }
        {
            // Locked only for the append; holding it across the next read would block packets()
            // for as long as the sender is quiet.
            std::lock_guard guard(lock_);
            packets_.push_back(std::move(packet));
        }
        // count belongs to this connection, so with a limit of 3 each stream ends after its own
        // third packet.
        if (options_.closeAfterPackets > 0 && ++count >= options_.closeAfterPackets) break;
    }
    if (file) std::fclose(file);
}

void FakeMirrorSink::addOptions(QCommandLineParser& parser) {
    parser.addOption({"mirror-port", "Mirror stream: listen on this port.", "port"});
    parser.addOption(
        {"mirror-h264", "Mirror stream: append the H.264 stream to this file.", "path"});
    parser.addOption(
        {"mirror-read-rate", "Mirror stream: read at most this many bytes a second.", "bytes"});
    parser.addOption(
        {"mirror-close-after", "Mirror stream: close each stream after this many packets.", "n"});
}

bool FakeMirrorSink::start(const QCommandLineParser& parser, const QString& address,
                           QString* error) {
    if (!parser.isSet("mirror-port")) return true;
    Options options;
    options.address = address;
    options.port = static_cast<quint16>(parser.value("mirror-port").toUInt());
    options.h264Path = parser.value("mirror-h264");
    // An option that is absent or not a number becomes 0 here, which Options takes as no limit.
    options.readBytesPerSecond = parser.value("mirror-read-rate").toInt();
    options.closeAfterPackets = parser.value("mirror-close-after").toInt();
    if (!listen(options, error)) return false;
    // Prints port() rather than the requested number, which may be 0. The flush gets the line out
    // at once when stdout is a pipe.
    std::printf("mirror stream on %s:%u\n", qPrintable(address), unsigned(port()));
    std::fflush(stdout);
    return true;
}

KAVORA_REGISTER_FAKE_SERVICE(FakeMirrorSink);

}  // namespace kavora::fake
