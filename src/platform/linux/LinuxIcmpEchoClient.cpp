// ICMP echo over an unprivileged ICMP datagram socket (the kernel picks the identifier, fills
// the checksum and hands back only our own replies, without the IP header), or over a raw ICMP
// socket where the group is outside net.ipv4.ping_group_range and the process may open raw
// sockets (every ICMP packet of the host arrives there, behind its IP header; ours are told
// apart by identifier). Each request carries its send time; replies are matched by sequence.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QHostAddress>
#include <QHostInfo>
#include <QObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/MainQueue.h"
#include "platform/linux/LinuxPlatform.h"

namespace kavora {
namespace {

constexpr std::uint8_t kEchoReply = 0;
constexpr std::uint8_t kEchoRequest = 8;
// An ICMP echo header: type, code, two bytes of checksum, two of identifier, two of sequence.
constexpr int kHeaderSize = 8;
constexpr int kPayloadSize = 56;
constexpr int kMaxPacket = 2048;

// Internet checksum over big-endian 16-bit words; an odd last byte counts as the high half of a
// word. The packet's checksum field must still be zero here. The result is a host-order number,
// which sendOne() stores high byte first.
std::uint16_t checksum(const std::uint8_t* data, std::size_t length) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < length; i += 2)
        sum += static_cast<std::uint32_t>(data[i] << 8 | data[i + 1]);
    if (length % 2) sum += static_cast<std::uint32_t>(data[length - 1] << 8);
    // Folds the carries back in. One pass may leave a new carry: 0x1ffff becomes 0x10000, then 1.
    while (sum >> 16)
        sum = (sum & 0xffff) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum);
}

std::uint16_t read16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

QString errnoText(const char* what, int error) {
    return QStringLiteral("%1: %2").arg(QLatin1String(what),
                                        QString::fromLocal8Bit(strerror(error)));
}

// Reports go to the main thread through this slot, so that clearing the delegate on the
// client's thread stops them at once, also those already on their way.
struct DelegateSlot {
    // Held while a delegate callback runs, so setDelegate() on another thread returns only after
    // that callback has ended.
    std::mutex lock;
    IcmpEchoClientDelegate* delegate = nullptr;
};

class LinuxIcmpEchoClient final : public QObject, public IcmpEchoClient {
public:
    explicit LinuxIcmpEchoClient(IcmpSocketKind kind)
        : kind_(kind), slot_(std::make_shared<DelegateSlot>()) {
        // Qt's default coarse timer may drift by some percent of the interval; the precise type
        // keeps the ping period even.
        periodTimer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&periodTimer_, &QTimer::timeout, this, [this] { sendOne(); });
    }
    // Reports still queued share ownership of the slot, find its delegate null and do nothing.
    ~LinuxIcmpEchoClient() override { stop(); }

    void setHost(const QString& host) override { host_ = host; }
    // Whole milliseconds, the rest cut off: 0.5 gives 500. It applies to requests sent from now
    // on.
    void setTimeout(double seconds) override { timeoutMs_ = static_cast<int>(seconds * 1000); }
    // Takes effect at the next startPinging(), which hands the value to the timer.
    void setPingPeriod(double seconds) override { periodMs_ = static_cast<int>(seconds * 1000); }
    void setDelegate(IcmpEchoClientDelegate* delegate) override {
        std::lock_guard guard(slot_->lock);
        slot_->delegate = delegate;
    }

    // Resolves the name and opens the socket before returning, so a slow name lookup holds up the
    // caller. Only the outcome is deferred: done runs later from this object's event loop, never
    // inside this call, and is dropped if the client is destroyed first.
    void setupWithBlock(std::function<void(bool, const QString&)> done) override {
        QString error;
        const bool ok = resolve(&error) && openSocket(&error);
        QTimer::singleShot(0, this, [done = std::move(done), ok, error] {
            if (done) done(ok, error);
        });
    }

    void startPinging() override {
        // Without a successful setup there is no socket and nothing starts; a second call while
        // pinging changes nothing.
        if (fd_ < 0 || periodTimer_.isActive()) return;
        // The timer fires first after a full period, so the first request goes out here: with 1000
        // ms, at 0, 1000, 2000.
        sendOne();
        periodTimer_.start(periodMs_);
    }

    // Clears the delegate first, so nothing below can still be reported. Pinging again needs
    // setDelegate() and setupWithBlock() anew, because both the delegate and the socket are gone.
    void stop() override {
        setDelegate(nullptr);
        periodTimer_.stop();
        for (auto& [sequence, request] : pending_)
            delete request.timer;
        pending_.clear();
        closeSocket();
    }

private:
    // What is remembered of a request on its way. The send time stays here and is not written into
    // the packet.
    struct Request {
        std::chrono::steady_clock::time_point sent;
        QTimer* timer = nullptr;
    };

    // Takes host_ as a literal IPv4 address if it is one, else the first IPv4 address that the
    // lookup returns.
    bool resolve(QString* error) {
        QHostAddress address(host_);
        if (address.protocol() != QAbstractSocket::IPv4Protocol) {
            // An IPv6 literal would otherwise stay in address and pass the isNull() test below.
            address.clear();
            for (const QHostAddress& candidate : QHostInfo::fromName(host_).addresses()) {
                if (candidate.protocol() == QAbstractSocket::IPv4Protocol) {
                    address = candidate;
                    break;
                }
            }
        }
        if (address.isNull()) {
            *error = QStringLiteral("no IPv4 address for \"%1\"").arg(host_);
            return false;
        }
        std::memset(&target_, 0, sizeof target_);
        target_.sin_family = AF_INET;
        // toIPv4Address() gives host byte order, the socket address needs network order.
        target_.sin_addr.s_addr = htonl(address.toIPv4Address());
        return true;
    }

    // Tries the datagram socket unless kind_ is Raw, then the raw one unless kind_ is Datagram.
    // With Automatic, a double failure reports both reasons. An earlier socket is closed first, so
    // setup can be repeated.
    bool openSocket(QString* error) {
        closeSocket();
        int datagramError = 0;
        if (kind_ != IcmpSocketKind::Raw) {
            fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
            if (fd_ >= 0) {
                raw_ = false;
                sockaddr_in local{};
                socklen_t length = sizeof local;
                if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &length) == 0)
                    identifier_ = ntohs(local.sin_port);
            } else {
                // Saved at once, because the raw attempt below overwrites errno.
                datagramError = errno;
            }
        }
        if (fd_ < 0 && kind_ != IcmpSocketKind::Datagram) {
            fd_ = ::socket(AF_INET, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
            if (fd_ >= 0) {
                raw_ = true;
                identifier_ = static_cast<std::uint16_t>(QRandomGenerator::global()->generate());
            } else if (datagramError) {
                *error = errnoText("ICMP datagram socket", datagramError) + QStringLiteral("; ") +
                         errnoText("raw ICMP socket", errno);
                return false;
            } else {
                *error = errnoText("raw ICMP socket", errno);
                return false;
            }
        }
        // Reached without a socket only for kind Datagram; the raw branch has returned its own
        // errors.
        if (fd_ < 0) {
            *error = errnoText("ICMP datagram socket", datagramError);
            return false;
        }
        notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
        QObject::connect(notifier_, &QSocketNotifier::activated, this, [this] { readAll(); });
        return true;
    }

    void closeSocket() {
        // The notifier goes before the descriptor is closed, so that it never watches a closed or
        // reused number.
        delete notifier_;
        notifier_ = nullptr;
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    PingSummary summary(std::uint16_t sequence) const {
        PingSummary s;
        s.host = host_;
        s.sequenceNumber = sequence;
        return s;
    }

    template <typename Fn>
    void report(Fn&& fn) {
        // Captures the slot and not this, so a queued report does not depend on the client's
        // lifetime. The delegate is looked up when the report runs, not when it is queued.
        MainQueue::async([slot = slot_, fn = std::forward<Fn>(fn)] {
            std::lock_guard guard(slot->lock);
            if (slot->delegate) fn(slot->delegate);
        });
    }

    void sendOne() {
        if (fd_ < 0) return;
        // Starts at 0 and wraps from 65535 back to 0.
        const std::uint16_t sequence = nextSequence_++;
        std::uint8_t packet[kHeaderSize + kPayloadSize] = {};
        packet[0] = kEchoRequest;
        packet[4] = static_cast<std::uint8_t>(identifier_ >> 8);
        packet[5] = static_cast<std::uint8_t>(identifier_);
        packet[6] = static_cast<std::uint8_t>(sequence >> 8);
        packet[7] = static_cast<std::uint8_t>(sequence);
        for (int i = 0; i < kPayloadSize; ++i)
            packet[kHeaderSize + i] = static_cast<std::uint8_t>(i);
        // Computed after all other bytes are set and while bytes 2 and 3 are still zero; a later
        // change to the packet would make the checksum wrong.
        const std::uint16_t sum = checksum(packet, sizeof packet);
        packet[2] = static_cast<std::uint8_t>(sum >> 8);
        packet[3] = static_cast<std::uint8_t>(sum);

        const PingSummary sent = summary(sequence);
        const ssize_t n = ::sendto(fd_, packet, sizeof packet, 0,
                                   reinterpret_cast<const sockaddr*>(&target_), sizeof target_);
        // A request that did not go out gets no timer and no entry in pending_, so it is reported
        // as failed and never also as timed out. errno has a meaning only for a negative result; a
        // short send is given EMSGSIZE instead.
        if (n != static_cast<ssize_t>(sizeof packet)) {
            const QString error = errnoText("sendto", n < 0 ? errno : EMSGSIZE);
            report([sent, error](IcmpEchoClientDelegate* d) {
                d->pingDidFailToSendPingWithSummary(sent, error);
            });
            return;
        }
        Request request;
        request.sent = std::chrono::steady_clock::now();
        request.timer = new QTimer(this);
        request.timer->setSingleShot(true);
        QObject::connect(request.timer, &QTimer::timeout, this,
                         [this, sequence] { timedOut(sequence); });
        request.timer->start(timeoutMs_);
        // Storing the entry after sending loses no reply: readAll() runs from the same thread's
        // event loop and cannot come in between.
        pending_[sequence] = request;
        report([sent](IcmpEchoClientDelegate* d) { d->pingDidSendPingWithSummary(sent); });
    }

    void timedOut(std::uint16_t sequence) {
        const auto it = pending_.find(sequence);
        if (it == pending_.end()) return;
        // This runs inside the timer's own timeout signal, so the timer must outlive the call. A
        // reply that comes after the erase is reported as unexpected.
        it->second.timer->deleteLater();
        pending_.erase(it);
        const PingSummary lost = summary(sequence);
        report([lost](IcmpEchoClientDelegate* d) { d->pingDidTimeoutWithSummary(lost); });
    }

    // Drains the non-blocking socket, one packet for each recvfrom, until nothing is waiting.
    void readAll() {
        std::uint8_t buffer[kMaxPacket];
        while (fd_ >= 0) {
            sockaddr_in from{};
            socklen_t fromLength = sizeof from;
            const ssize_t n = ::recvfrom(fd_, buffer, sizeof buffer, 0,
                                         reinterpret_cast<sockaddr*>(&from), &fromLength);
            if (n < 0) {
                // No data left, or interrupted by a signal. In the second case the packet still
                // waits and the notifier fires again.
                if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return;
                const QString error = errnoText("recvfrom", errno);
                stop();
                report([error](IcmpEchoClientDelegate* d) { d->pingDidFailWithError(error); });
                return;
            }
            handlePacket(buffer, static_cast<std::size_t>(n), from);
        }
    }

    // Sorts one packet: strips the IP header on a raw socket, passes quoted errors to
    // unexpected(), and matches echo replies to pending_. What is too short or belongs to others
    // is dropped without a report.
    void handlePacket(const std::uint8_t* data, std::size_t length, const sockaddr_in& from) {
        if (raw_) {
            if (length < 20) return;
            // The low four bits count 32-bit words: 0x45 gives 5 * 4 = 20 bytes. Options make the
            // header longer, hence the second length check.
            const std::size_t ipHeader = static_cast<std::size_t>(data[0] & 0x0f) * 4;
            if (ipHeader < 20 || length < ipHeader) return;
            data += ipHeader;
            length -= ipHeader;
        }
        if (length < kHeaderSize) return;
        const std::uint8_t type = data[0];
        if (type == kEchoRequest) return;  // a raw socket also sees the requests themselves
        if (type != kEchoReply) {
            // An error about one of our requests carries its IP header and first bytes.
            if (!raw_ || length < kHeaderSize + 20 + kHeaderSize) return;
            const std::uint8_t* inner = data + kHeaderSize;
            const std::size_t innerHeader = static_cast<std::size_t>(inner[0] & 0x0f) * 4;
            // The quoted IP header may carry options too: 0x46 means 24 bytes, so 8 + 24 + 8 = 40
            // are needed before original can be read.
            if (length < kHeaderSize + innerHeader + kHeaderSize) return;
            const std::uint8_t* original = inner + innerHeader;
            if (original[0] != kEchoRequest || read16(original + 4) != identifier_) return;
            // The entry in pending_ stays, so the same request is still reported as timed out
            // later. The sender is not compared with target_ on this path, since a router on the
            // way may have sent the error.
            unexpected(read16(original + 6));
            return;
        }
        if (raw_ && read16(data + 4) != identifier_) return;  // another program's ping
        // Both sides are in network byte order, so they compare directly.
        if (from.sin_addr.s_addr != target_.sin_addr.s_addr) return;
        const std::uint16_t sequence = read16(data + 6);
        const auto it = pending_.find(sequence);
        if (it == pending_.end()) {
            unexpected(sequence);  // timed out already, or never sent
            return;
        }
        // In seconds, from a clock that changes of the system time do not move.
        const double rtt =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - it->second.sent)
                .count();
        // Plain delete is possible here, as this runs from the socket's notifier and not from the
        // timer's signal. With the entry erased, a duplicate reply counts as unexpected.
        delete it->second.timer;
        pending_.erase(it);
        PingSummary reply = summary(sequence);
        reply.rtt = rtt;
        report([reply](IcmpEchoClientDelegate* d) { d->pingDidReceiveReplyWithSummary(reply); });
    }

    void unexpected(std::uint16_t sequence) {
        const PingSummary odd = summary(sequence);
        report(
            [odd](IcmpEchoClientDelegate* d) { d->pingDidReceiveUnexpectedReplyWithSummary(odd); });
    }

    const IcmpSocketKind kind_;
    std::shared_ptr<DelegateSlot> slot_;
    QString host_;
    int timeoutMs_ = 3000;
    int periodMs_ = 1000;
    sockaddr_in target_{};
    // -1 while no socket is open; startPinging() and sendOne() test for it.
    int fd_ = -1;
    bool raw_ = false;
    std::uint16_t identifier_ = 0;
    // Not reset by stop(), so a later run continues the numbering.
    std::uint16_t nextSequence_ = 0;
    QSocketNotifier* notifier_ = nullptr;
    QTimer periodTimer_;
    // Requests neither answered nor timed out, by sequence. With the defaults of 3000 and 1000 ms,
    // a silent host keeps about three here.
    std::map<std::uint16_t, Request> pending_;
};

}  // namespace

QString PingSummary::toString() const {
    // rtt is in seconds: 0.0125 prints as 12.500. The arguments are filled in together, so a "%2"
    // inside the host is left alone.
    return QStringLiteral("<PingSummary host=%1 seq=%2 rtt=%3 ms>")
        .arg(host, QString::number(sequenceNumber), QString::number(rtt * 1000, 'f', 3));
}

// Opens nothing yet; the socket comes with setupWithBlock().
std::unique_ptr<IcmpEchoClient> makeIcmpEchoClient(IcmpSocketKind kind) {
    return std::make_unique<LinuxIcmpEchoClient>(kind);
}

}  // namespace kavora
