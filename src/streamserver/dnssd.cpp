/*
 * Publishes up to two services per context through Avahi and takes them back again. A registration
 * checks its conditions, builds the TXT items and hands them to publish, which connects to the
 * daemon on first use and commits one entry group per service. Avahi runs its callbacks on a
 * thread of its own; once that thread is started, client and groups are touched under the poll
 * lock until the thread is stopped. The group pointers in the context double as the record of what
 * is registered.
 */
#include "streamserver/dnssd.h"

#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/error.h>
#include <avahi-common/strlst.h>
#include <avahi-common/thread-watch.h>

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "streamserver/contract.h"
#include "streamserver/utils.h"

namespace {

// The model texts of both records: this server's own.
constexpr char kModel[] = "Kavora1,1";
constexpr int kAirplayFeatures = 0x7;
constexpr int kMaxHardwareAddress = 32;

}  // namespace

// The client runs on poll, and both groups belong to the client, which fixes the order in which
// dnssd_destroy frees them. A null group means that this service is not registered.
struct dnssd_s {
    bool advertise = false;
    AvahiThreadedPoll* poll = nullptr;
    AvahiClient* client = nullptr;
    AvahiEntryGroup* raop = nullptr;
    AvahiEntryGroup* airplay = nullptr;
};

namespace {

// Runs on the Avahi thread and only reports; connect later finds the failure by asking the client
// for its state.
void onClientState(AvahiClient*, AvahiClientState state, void*) {
    if (state == AVAHI_CLIENT_FAILURE)
        std::fprintf(stderr, "dnssd: the connection to the Avahi daemon failed\n");
}

// userdata is the service type given to publish. Avahi keeps the bare pointer, so the type must
// outlive the group; the callers pass string literals.
void onGroupState(AvahiEntryGroup*, AvahiEntryGroupState state, void* userdata) {
    if (state == AVAHI_ENTRY_GROUP_COLLISION || state == AVAHI_ENTRY_GROUP_FAILURE)
        std::fprintf(stderr, "dnssd: the service %s could not be announced\n",
                     static_cast<const char*>(userdata));
}

// The client and its thread, made at the first registration; false without a daemon.
bool connect(dnssd_t* d) {
    // The thread is already running here, so the state is read under its lock. A failed client is
    // not replaced: further registrations on this context return false from here.
    if (d->client) {
        avahi_threaded_poll_lock(d->poll);
        const bool failed = avahi_client_get_state(d->client) == AVAHI_CLIENT_FAILURE;
        avahi_threaded_poll_unlock(d->poll);
        return !failed;
    }
    // A poll object left from an earlier failed attempt is used again.
    if (!d->poll) d->poll = avahi_threaded_poll_new();
    if (!d->poll) return false;
    int error = 0;
    d->client = avahi_client_new(avahi_threaded_poll_get(d->poll), AvahiClientFlags(0),
                                 onClientState, d, &error);
    if (!d->client) {
        std::fprintf(stderr, "dnssd: no Avahi daemon: %s\n", avahi_strerror(error));
        return false;
    }
    // The client is made before the thread starts, so no lock is needed up to this point. If the
    // start fails the client is dropped, because a non-null client tells later calls that the
    // thread is running.
    if (avahi_threaded_poll_start(d->poll) < 0) {
        avahi_client_free(d->client);
        d->client = nullptr;
        return false;
    }
    return true;
}

// Adds one service and commits it; the group, or none when the daemon refused.
AvahiEntryGroup* publish(dnssd_t* d, const char* type, const std::string& name,
                         unsigned short port, const std::vector<std::string>& txt) {
    if (!connect(d)) return nullptr;
    std::vector<const char*> items;
    for (const std::string& item : txt)
        items.push_back(item.c_str());
    // The list copies the strings, so items may borrow its pointers from txt. The count is passed,
    // so the array needs no null at its end.
    AvahiStringList* records = avahi_string_list_new_from_array(items.data(), int(items.size()));
    // The lock is held from the creation of the group until the error has been read, so the Avahi
    // thread cannot change the client's error code in between.
    avahi_threaded_poll_lock(d->poll);
    AvahiEntryGroup* group =
        avahi_entry_group_new(d->client, onGroupState, const_cast<char*>(type));
    int result = group ? avahi_entry_group_add_service_strlst(
                             group, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, AvahiPublishFlags(0),
                             name.c_str(), type, nullptr, nullptr, port, records)
                       : -1;
    if (result >= 0) result = avahi_entry_group_commit(group);
    if (result < 0) {
        std::fprintf(stderr, "dnssd: %s \"%s\" not published: %s\n", type, name.c_str(),
                     avahi_strerror(avahi_client_errno(d->client)));
        // Freeing the group also discards a service that was added but not committed, and the null
        // result lets the caller try again later.
        if (group) avahi_entry_group_free(group);
        group = nullptr;
    }
    avahi_threaded_poll_unlock(d->poll);
    avahi_string_list_free(records);
    return group;
}

// Freeing the group withdraws its service. The pointer is taken by reference so that it becomes
// null in the context and the service can be registered again.
void withdraw(dnssd_t* d, AvahiEntryGroup*& group) {
    if (!group) return;
    avahi_threaded_poll_lock(d->poll);
    avahi_entry_group_free(group);
    avahi_threaded_poll_unlock(d->poll);
    group = nullptr;
}

bool hardwareAddressText(char* text, int size, const char* hwaddr, int hwaddrlen, bool colons) {
    // The upper bound matches the buffers of the two callers, which are sized from the same
    // constant.
    if (!hwaddr || hwaddrlen <= 0 || hwaddrlen > kMaxHardwareAddress) return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(hwaddr);
    const int written = colons ? utils_hwaddr_colon_hex(text, size, bytes, hwaddrlen)
                               : utils_hwaddr_plain_hex(text, size, bytes, hwaddrlen);
    return written > 0;
}

}  // namespace

dnssd_t* dnssd_init(int advertise, int* error) {
    auto* d = new (std::nothrow) dnssd_s;
    if (error) *error = d ? DNSSD_ERROR_NOERROR : DNSSD_ERROR_OUTOFMEM;
    if (d) d->advertise = advertise != 0;
    return d;
}

void dnssd_destroy(dnssd_t* d) {
    if (!d) return;
    // The thread is stopped without holding the lock, which it may need in order to finish.
    if (d->poll) avahi_threaded_poll_stop(d->poll);
    // The thread has ended: the objects are freed without its lock.
    if (d->raop) avahi_entry_group_free(d->raop);
    if (d->airplay) avahi_entry_group_free(d->airplay);
    if (d->client) avahi_client_free(d->client);
    if (d->poll) avahi_threaded_poll_free(d->poll);
    delete d;
}

int dnssd_register_raop(dnssd_t* d, const char* name, unsigned short port, const char* hwaddr,
                        int hwaddrlen, int password) {
    STREAMSERVER_REQUIRE(d && name);
    if (!d->advertise) return DNSSD_ADVERTISING_OFF;
    if (d->raop) return DNSSD_ALREADY_REGISTERED;
    // Two digits for each byte and a NUL: 65 characters for the longest address of 32 bytes.
    char hex[2 * kMaxHardwareAddress + 1];
    if (!hardwareAddressText(hex, int(sizeof hex), hwaddr, hwaddrlen, false))
        return DNSSD_BAD_HWADDR;
    const std::vector<std::string> txt = {
        "txtvers=1", "ch=2", "cn=0,1,2,3", "et=0,3,5", "sv=false",
        "da=true",   "sr=44100", "ss=16", password ? "pw=true" : "pw=false",
        "vn=3",      "tp=UDP", "md=0,1,2", "vs=220.68", std::string("am=") + kModel,
        "sf=0x4",
    };
    // The address comes first in the service name: the bytes 0A 1B and the name "Den" give
    // "0A1B@Den".
    d->raop = publish(d, "_raop._tcp", std::string(hex) + "@" + name, port, txt);
    return d->raop ? DNSSD_PUBLISHED : DNSSD_NOT_PUBLISHED;
}

int dnssd_register_airplay(dnssd_t* d, const char* name, unsigned short port, const char* hwaddr,
                           int hwaddrlen) {
    STREAMSERVER_REQUIRE(d && name);
    if (!d->advertise) return DNSSD_ADVERTISING_OFF;
    if (d->airplay) return DNSSD_ALREADY_REGISTERED;
    // Three characters for each byte are enough: 32 bytes need 64 digits, 31 colons and a NUL, 96
    // in all.
    char deviceId[3 * kMaxHardwareAddress];
    if (!hardwareAddressText(deviceId, int(sizeof deviceId), hwaddr, hwaddrlen, true))
        return DNSSD_BAD_HWADDR;
    char features[16];
    std::snprintf(features, sizeof features, "0x%x", kAirplayFeatures);
    const std::vector<std::string> txt = {
        std::string("deviceid=") + deviceId,
        std::string("features=") + features,
        std::string("model=") + kModel,
    };
    d->airplay = publish(d, "_airplay._tcp", name, port, txt);
    return d->airplay ? DNSSD_PUBLISHED : DNSSD_NOT_PUBLISHED;
}

void dnssd_unregister_raop(dnssd_t* d) {
    STREAMSERVER_REQUIRE(d);
    withdraw(d, d->raop);
}

void dnssd_unregister_airplay(dnssd_t* d) {
    STREAMSERVER_REQUIRE(d);
    withdraw(d, d->airplay);
}
