/*
 * Publishes the file server as a service through the Avahi client library, whose events run on a
 * thread of their own. announce() drops the previous entry group, connects if needed and commits a
 * new group; withdraw() frees the group. Once that thread runs, client and group are touched only
 * under the poll's lock, until the destructor has stopped it.
 */
#include "fileshare/HttpServiceAnnouncer.h"

#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/error.h>
#include <avahi-common/thread-watch.h>

#include "core/Logger.h"

namespace kavora {
namespace {

void onClientState(AvahiClient*, AvahiClientState state, void*) {
    if (state == AVAHI_CLIENT_FAILURE) KVLogWarn("the connection to the Avahi daemon failed");
}

void onGroupState(AvahiEntryGroup*, AvahiEntryGroupState state, void*) {
    if (state == AVAHI_ENTRY_GROUP_COLLISION || state == AVAHI_ENTRY_GROUP_FAILURE)
        KVLogWarn("the file server could not be announced");
}

}  // namespace

HttpServiceAnnouncer::~HttpServiceAnnouncer() {
    // Stopping the thread first ends the callbacks, so the rest needs no lock. The group goes
    // before the client that owns it, and the client before the poll it runs on.
    if (poll_) avahi_threaded_poll_stop(poll_);
    if (group_) avahi_entry_group_free(group_);
    if (client_) avahi_client_free(client_);
    if (poll_) avahi_threaded_poll_free(poll_);
}

bool HttpServiceAnnouncer::connect() {
    if (client_) {
        // The poll's thread may be changing the client's state, so it is read under the lock.
        avahi_threaded_poll_lock(poll_);
        const bool failed = avahi_client_get_state(client_) == AVAHI_CLIENT_FAILURE;
        avahi_threaded_poll_unlock(poll_);
        return !failed;
    }
    if (!poll_) poll_ = avahi_threaded_poll_new();
    if (!poll_) return false;
    int error = 0;
    // Without the no-fail flag this fails at once when no daemon runs. The poll's thread is not
    // started yet, so no lock is needed.
    client_ = avahi_client_new(avahi_threaded_poll_get(poll_), AvahiClientFlags(0), onClientState,
                               this, &error);
    if (!client_) {
        KVLogWarn("no Avahi daemon to announce the file server: {}", avahi_strerror(error));
        return false;
    }
    if (avahi_threaded_poll_start(poll_) < 0) {
        avahi_client_free(client_);
        client_ = nullptr;
        return false;
    }
    return true;
}

bool HttpServiceAnnouncer::announce(const QString& name, std::uint16_t port) {
    // Must come before the lock is taken below, because withdraw() takes the same lock itself.
    withdraw();
    if (!connect()) return false;
    const QByteArray utf8 = name.toUtf8();
    avahi_threaded_poll_lock(poll_);
    group_ = avahi_entry_group_new(client_, onGroupState, this);
    // A group that could not be made counts as an error code too, so all failures share the path
    // below.
    int rc = group_ ? avahi_entry_group_add_service(group_, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC,
                                                    AvahiPublishFlags(0), utf8.constData(),
                                                    kServiceType, nullptr, nullptr, port, nullptr)
                    : -1;
    // Success means the daemon took the request; a later name collision arrives in onGroupState,
    // which logs it.
    if (rc >= 0) rc = avahi_entry_group_commit(group_);
    if (rc < 0 && group_) {
        avahi_entry_group_free(group_);
        group_ = nullptr;
    }
    avahi_threaded_poll_unlock(poll_);
    if (rc < 0) {
        KVLogWarn("the Avahi daemon refused the file server's announcement: {}",
                  avahi_strerror(rc));
        return false;
    }
    KVLogInfo("the file server is announced as {} on port {}", name, port);
    return true;
}

void HttpServiceAnnouncer::withdraw() {
    if (!group_) return;
    avahi_threaded_poll_lock(poll_);
    // Freeing the group is what takes the service back; the client stays connected for the next
    // announce().
    avahi_entry_group_free(group_);
    group_ = nullptr;
    avahi_threaded_poll_unlock(poll_);
}

}  // namespace kavora
