#pragma once
// An ICMP echo client ("ping") of one IPv4 host: after an asynchronous set-up it sends one echo
// request per period, each with its own time-out, and reports every request's fate to its
// delegate on the main thread.
//
// The client is made, set up, started, stopped and destroyed on one thread that runs a Qt event
// loop (a SerialQueue). Its reports reach the delegate on the main thread; after stop(), or
// after setDelegate(nullptr), the old delegate hears nothing more (a report that is running is
// waited for, so a report must never wait for the client's thread).
#include <QString>
#include <cstdint>
#include <functional>

namespace kavora {

struct PingSummary {
    QString host;
    std::uint16_t sequenceNumber = 0;
    double rtt = 0;  // seconds; set for replies
    QString toString() const;
};

class IcmpEchoClientDelegate {
public:
    virtual ~IcmpEchoClientDelegate() = default;
    virtual void pingDidSendPingWithSummary(const PingSummary& /*summary*/) {}
    virtual void pingDidReceiveReplyWithSummary(const PingSummary& /*summary*/) {}
    virtual void pingDidTimeoutWithSummary(const PingSummary& /*summary*/) {}
    virtual void pingDidReceiveUnexpectedReplyWithSummary(const PingSummary& /*summary*/) {}
    virtual void pingDidFailToSendPingWithSummary(const PingSummary& /*summary*/,
                                                  const QString& /*error*/) {}
    // The client cannot go on; it sends nothing more.
    virtual void pingDidFailWithError(const QString& /*error*/) {}
};

class IcmpEchoClient {
public:
    virtual ~IcmpEchoClient() = default;

    virtual void setHost(const QString& host) = 0;  // a dotted IPv4 address or a host name
    virtual void setTimeout(double seconds) = 0;
    virtual void setPingPeriod(double seconds) = 0;
    virtual void setDelegate(IcmpEchoClientDelegate* delegate) = 0;
    // Resolves the host and opens the socket; done(success, error) follows from the event loop.
    virtual void setupWithBlock(std::function<void(bool success, const QString& error)> done) = 0;
    // Sends the first request now and then one per period.
    virtual void startPinging() = 0;
    virtual void stop() = 0;
};

}  // namespace kavora
