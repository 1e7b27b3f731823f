/*
 * Pings the receiver and turns each result into a signal icon for the sink. LinkQuality only posts
 * work to the ping queue; Impl owns the client, which is created and dropped there, while the ping
 * results arrive on the main thread. The atomic running_ links the two sides: a stop silences the
 * icon at once, even though the client lives on until the queue reaches it.
 */
#include "session/LinkQuality.h"

#include <atomic>

#include "core/Logger.h"
#include "core/Timings.h"
#include "platform/SerialQueue.h"

namespace kavora {

// Both limits belong to yellow: 0.03 s is 30 ms and green, 50 and 100 ms are yellow, 0.12 s is
// red.
QString signalImageForRtt(double rttSeconds) {
    const double ms = rttSeconds * 1000;
    if (ms > 100) return QString::fromLatin1(kSignalRed);
    if (ms < 50) return QString::fromLatin1(kSignalGreen);
    return QString::fromLatin1(kSignalYellow);
}

// Covers the yellow band and very slow replies; 200 ms shows red but is not logged.
bool isLoggedRtt(double rttSeconds) {
    const double ms = rttSeconds * 1000;
    return ms > 300 || (ms >= 50 && ms <= 100);
}

// Shared ownership lets posted tasks and the setup callback keep this object alive after its
// LinkQuality is gone.
class LinkQuality::Impl : public std::enable_shared_from_this<Impl>,
                          private IcmpEchoClientDelegate {
public:
    Impl(std::weak_ptr<SerialQueue> queue, IconSink sink, ClientFactory makeClient)
        : queue_(std::move(queue)), sink_(std::move(sink)), makeClient_(std::move(makeClient)) {}

    // On the ping queue.
    void runWithHostName(const QString& host) {
        // A client that exists is kept, so a repeated pingTV does not start a second one, and a
        // stop that came before this task ran cancels it.
        if (client_ || !running_) return;
        client_ = makeClient_();
        if (!client_) return;
        client_->setHost(host);
        client_->setDelegate(this);
        // Timings are in milliseconds, the client takes seconds; the cast comes before the
        // division so that 500 gives 0.5 and not 0.
        client_->setTimeout(static_cast<double>(Timings::current().pingTimeout) / 1000);
        client_->setPingPeriod(static_cast<double>(Timings::current().pingPeriod) / 1000);
        IcmpEchoClient* client = client_.get();
        client_->setupWithBlock(
            [self = shared_from_this(), client](bool success, const QString& error) {
                // The raw pointer is compared before it is used: after a stop, or with a newer
                // client in place, it no longer matches and is left alone.
                if (self->client_.get() != client) return;  // stopped meanwhile
                if (success) {
                    client->startPinging();
                } else {
                    KVLogError("failed to start ping: {}", error);
                }
            });
    }

    // On the ping queue.
    void dropClient() {
        if (!client_) return;
        client_->stop();
        client_.reset();
    }

    bool hasClient() const { return client_ != nullptr; }

    // Any thread: no icon from now on.
    void silence() { running_ = false; }
    // Undoes an earlier silence(); without it runWithHostName would return at once after a stop.
    void resume() { running_ = true; }

private:
    void show(const QString& image) {
        if (running_ && sink_) sink_(image);
    }

    // IcmpEchoClientDelegate, on the main thread.
    void pingDidReceiveReplyWithSummary(const PingSummary& summary) override {
        if (isLoggedRtt(summary.rtt))
            KVLogInfo("ping didReceiveReplyWithSummary : {}", summary.toString());
        show(signalImageForRtt(summary.rtt));
    }
    void pingDidTimeoutWithSummary(const PingSummary& summary) override {
        KVLogInfo("ping didTimeoutWithSummary : {}", summary.toString());
        show(QString::fromLatin1(kSignalRed));
    }
    void pingDidReceiveUnexpectedReplyWithSummary(const PingSummary& summary) override {
        KVLogInfo("ping didReceiveUnexpectedReplyWithSummary : {}", summary.toString());
        show(QString::fromLatin1(kSignalRed));
    }
    // A failed send says nothing about the link's delay, so it is logged and the icon stays as it
    // was.
    void pingDidFailToSendPingWithSummary(const PingSummary& summary,
                                          const QString& error) override {
        KVLogInfo("ping didFailToSendPingWithSummary : {} ({})", summary.toString(), error);
    }
    // Runs on the main thread while client_ belongs to the ping queue, hence the posted drop,
    // which also avoids destroying the client inside its own callback.
    void pingDidFailWithError(const QString& error) override {
        KVLogError("********* didFailWithError : {}", error);
        // Never again this session: the icon keeps its last state.
        if (const std::shared_ptr<SerialQueue> queue = queue_.lock())
            queue->async([self = shared_from_this()] { self->dropClient(); });
    }

    // Weak: the last reference to this may go on the queue itself, which must not end there.
    std::weak_ptr<SerialQueue> queue_;
    IconSink sink_;
    ClientFactory makeClient_;
    std::unique_ptr<IcmpEchoClient> client_;  // ping queue only
    std::atomic<bool> running_{true};
};

LinkQuality::LinkQuality(std::shared_ptr<SerialQueue> pingQueue, IconSink sink,
                         ClientFactory makeClient)
    : queue_(std::move(pingQueue)) {
    // Without a queue or a factory there is no Impl, and the public methods then do nothing;
    // hasClient() answers false.
    if (queue_ && makeClient)
        impl_ = std::make_shared<Impl>(queue_, std::move(sink), std::move(makeClient));
}

LinkQuality::~LinkQuality() {
    stopPing();  // the last reference then goes on the ping queue, with the client
}

void LinkQuality::pingTV(const QString& host) {
    if (!impl_) return;
    // Comes before the post, because the task checks the flag when it runs.
    impl_->resume();
    queue_->async([impl = impl_, host] { impl->runWithHostName(host); });
}

void LinkQuality::stopPing() {
    if (!impl_) return;
    impl_->silence();
    queue_->async([impl = impl_] { impl->dropClient(); });
}

bool LinkQuality::hasClient() const {
    if (!impl_) return false;
    bool has = false;
    // Waits its turn behind work already posted, so a pingTV or stopPing just before is reflected
    // in the answer.
    queue_->sync([&] { has = impl_->hasClient(); });
    return has;
}

}  // namespace kavora
