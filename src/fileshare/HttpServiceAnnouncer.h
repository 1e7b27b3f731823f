#pragma once
// The file server's DNS-SD announcement through the machine's Avahi daemon: one "_http._tcp"
// service in the default domain, under the machine's name. Without a daemon nothing is announced
// (logged) and the server serves all the same. Main thread only.
#include <QString>
#include <cstdint>

struct AvahiThreadedPoll;
struct AvahiClient;
struct AvahiEntryGroup;

namespace kavora {

class HttpServiceAnnouncer {
public:
    HttpServiceAnnouncer() = default;
    ~HttpServiceAnnouncer();
    HttpServiceAnnouncer(const HttpServiceAnnouncer&) = delete;
    HttpServiceAnnouncer& operator=(const HttpServiceAnnouncer&) = delete;

    // Announces the service (an earlier announcement of this announcer is withdrawn first);
    // false when the daemon cannot be reached or refuses it.
    bool announce(const QString& name, std::uint16_t port);
    void withdraw();
    bool isAnnounced() const { return group_ != nullptr; }

    static constexpr char kServiceType[] = "_http._tcp";

private:
    bool connect();

    AvahiThreadedPoll* poll_ = nullptr;
    AvahiClient* client_ = nullptr;
    AvahiEntryGroup* group_ = nullptr;
};

}  // namespace kavora
