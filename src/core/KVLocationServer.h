#pragma once
// Watches the location permission and reports its changes. The Wi-Fi name queries read the status
// (on some platforms the network name is withheld without the permission); the device-list and
// search screens observe "locationAuthorizeChanged".
//
// Status: -1 not determined (also before the service runs), 0 denied or restricted, 1 granted.
// The loop runs on a queue of its own, one pass per "locationPoll" interval, and is the only
// writer of the status; any thread may read it.
#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/LocationAuthorization.h"

namespace kavora {

class SerialQueue;

// Posted (no object) on the main queue whenever the status changes.
inline constexpr char kLocationAuthorizeChanged[] = "locationAuthorizeChanged";

class KVLocationServer {
public:
    // The one instance of the process, created and started on the first call over the source
    // that setAuthorizationSource installed (none: the status stays not determined). It lives to
    // the end of the process.
    static KVLocationServer& getInstance();
    // The platform's source for the process's instance; before its first getInstance.
    static void setAuthorizationSource(std::unique_ptr<LocationAuthorizationSource> source);
    static std::int64_t getLocationServerStatus();

    // A service over the given source, started at once (tests make their own).
    explicit KVLocationServer(std::unique_ptr<LocationAuthorizationSource> source);
    ~KVLocationServer();
    KVLocationServer(const KVLocationServer&) = delete;
    KVLocationServer& operator=(const KVLocationServer&) = delete;

    // The status that a platform value gives; unknown values keep the current status.
    static std::int64_t statusFromAuthorization(int value, std::int64_t current);

private:
    void pollOnce();  // one pass of the loop, on the queue

    std::unique_ptr<LocationAuthorizationSource> source_;
    std::int64_t reported_ = -1;          // queue only
    std::unique_ptr<SerialQueue> queue_;  // destroyed first: the loop stops before the source goes
};

}  // namespace kavora
