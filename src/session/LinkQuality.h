#pragma once
// The link-quality indicator of a session: an ICMP echo client pings the receiver and every
// result becomes a coloured signal icon.
//
// Threads: the echo client is made, set up, started and stopped on the ping queue only; its
// reports and the icon changes run on the main thread. stopPing() may be called from any
// thread; after it no icon changes reach the sink.
#include <QString>
#include <functional>
#include <memory>

#include "platform/IcmpEchoClient.h"

namespace kavora {

class SerialQueue;

inline constexpr char kSignalGreen[] = "ic_signal_green";
inline constexpr char kSignalYellow[] = "ic_signal_yellow";
inline constexpr char kSignalRed[] = "ic_signal_red";

// The icon of a reply with this round-trip time (seconds): above 100 ms red, below 50 ms green,
// yellow in between (both limits included).
QString signalImageForRtt(double rttSeconds);
// Whether a reply of that time is logged: yellow ones, and red ones above 300 ms.
bool isLoggedRtt(double rttSeconds);

class LinkQuality {
public:
    using IconSink = std::function<void(const QString& imageName)>;  // main thread
    using ClientFactory = std::function<std::unique_ptr<IcmpEchoClient>()>;

    // pingQueue: where the client lives; none, or no client factory: no ping at all.
    LinkQuality(std::shared_ptr<SerialQueue> pingQueue, IconSink sink,
                ClientFactory makeClient = {});
    ~LinkQuality();
    LinkQuality(const LinkQuality&) = delete;
    LinkQuality& operator=(const LinkQuality&) = delete;

    // Starts pinging host on the ping queue, once: while a client exists nothing happens.
    void pingTV(const QString& host);
    // Stops and drops the client (on the ping queue).
    void stopPing();
    // Whether a client exists now (asks the ping queue and waits; not from the ping queue).
    bool hasClient() const;

    class Impl;

private:
    std::shared_ptr<SerialQueue> queue_;
    std::shared_ptr<Impl> impl_;
};

}  // namespace kavora
