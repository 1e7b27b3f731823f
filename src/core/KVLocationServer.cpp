/*
 * Polls a permission source from a timer on a private serial queue and keeps the result in one
 * process-wide atomic. Each pass maps the platform's value, stores it, asks for a location and, if
 * the status differs from the last one reported, posts the change on the main queue.
 */
#include "core/KVLocationServer.h"

#include <QTimer>

#include "core/Logger.h"
#include "core/Timings.h"
#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"
#include "platform/SerialQueue.h"

namespace kavora {
namespace {

std::atomic<std::int64_t> g_status{-1};

std::unique_ptr<LocationAuthorizationSource>& installedSource() {
    static std::unique_ptr<LocationAuthorizationSource> source;
    return source;
}

}  // namespace

KVLocationServer& KVLocationServer::getInstance() {
    // The installed source is moved into the instance here, so one installed after this call does
    // not reach it.
    static KVLocationServer* instance = new KVLocationServer(std::move(installedSource()));
    return *instance;
}

void KVLocationServer::setAuthorizationSource(std::unique_ptr<LocationAuthorizationSource> source) {
    installedSource() = std::move(source);
}

std::int64_t KVLocationServer::getLocationServerStatus() {
    return g_status.load();
}

KVLocationServer::KVLocationServer(std::unique_ptr<LocationAuthorizationSource> source)
    : source_(std::move(source)),
      queue_(std::make_unique<SerialQueue>(QStringLiteral("com.KavoraPub.LocationQueue"))) {
    const int interval = static_cast<int>(Timings::current().locationPoll);
    queue_->async([this, interval] {
        auto* timer = new QTimer(queue_->context());  // deleted with the queue's context
        QObject::connect(timer, &QTimer::timeout, timer, [this] { pollOnce(); });
        timer->start(interval);
        // The timer first fires after a full interval; this pass gives a status without that wait.
        pollOnce();
    });
}

KVLocationServer::~KVLocationServer() {
    // Ends the queue while the source and the reported status, which its passes use, still exist.
    queue_.reset();
}

std::int64_t KVLocationServer::statusFromAuthorization(int value, std::int64_t current) {
    switch (value) {
        case LocationAuthorizationSource::kNotDetermined:
            return -1;
        case LocationAuthorizationSource::kRestricted:
        case LocationAuthorizationSource::kDenied:
            return 0;
        case LocationAuthorizationSource::kAuthorized:
            return 1;
        default:
            KVSysLog("--default--{}", value);
            return current;
    }
}

void KVLocationServer::pollOnce() {
    if (!source_) return;
    const std::int64_t status =
        statusFromAuthorization(source_->authorizationStatus(), g_status.load());
    // Stored before the notification is queued, so an observer that reads the status finds the new
    // value.
    g_status.store(status);
    source_->requestLocation();
    // Starting from -1, a first pass that finds -1 posts nothing; one that finds 1 posts once, and
    // further passes with 1 stay silent.
    if (status == reported_) return;
    MainQueue::async([] {
        NotificationCenter::defaultCenter().post(QString::fromLatin1(kLocationAuthorizeChanged));
    });
    KVSysLog("Location Server Status {} -- > {}", reported_, status);
    reported_ = status;
}

}  // namespace kavora
