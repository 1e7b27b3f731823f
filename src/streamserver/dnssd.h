#pragma once
// DNS service discovery of the stream server through the machine's Avahi daemon: a "_raop._tcp"
// service named after the hardware address and the server's name, and an "_airplay._tcp" service
// under the name itself, each with its TXT record.
//
// The advertisement announces a server that asks no sender who it is, so a context publishes
// only when its creator switches advertising on (the application's setting
// "KavoraAdvertiseStreamServer", off unless set). One thread at a time per context.
#include <cstdint>

struct dnssd_s;
typedef struct dnssd_s dnssd_t;

// Result codes of dnssd_init.
enum { DNSSD_ERROR_NOERROR = 0, DNSSD_ERROR_OUTOFMEM = 2 };

// Results of the register calls.
enum {
    DNSSD_PUBLISHED = 1,            // the daemon took the service and announces it
    DNSSD_ALREADY_REGISTERED = -1,  // one of this type is registered on the context
    DNSSD_BAD_HWADDR = -2,          // the hardware address cannot be written as text
    DNSSD_ADVERTISING_OFF = -3,     // the context was made with advertising off
    DNSSD_NOT_PUBLISHED = -4,       // no daemon, or it refused the service (a name in use, ...)
};

// A context that publishes nothing yet; advertise: whether it may publish at all. *error (when
// given) becomes DNSSD_ERROR_NOERROR, or DNSSD_ERROR_OUTOFMEM with none returned.
dnssd_t* dnssd_init(int advertise, int* error);
// Withdraws what it published and frees it; nothing for null.
void dnssd_destroy(dnssd_t* dnssd);

// The service "<hardware address as upper-case hex>@<name>" of type "_raop._tcp" in the default
// domain at the port; password: whether senders need one ("pw" of its TXT record).
int dnssd_register_raop(dnssd_t* dnssd, const char* name, unsigned short port,
                        const char* hwaddr, int hwaddrlen, int password);
// The service "<name>" of type "_airplay._tcp", its "deviceid" the hardware address as
// lower-case colon-separated hex.
int dnssd_register_airplay(dnssd_t* dnssd, const char* name, unsigned short port,
                           const char* hwaddr, int hwaddrlen);

// Withdraw the service of that type when there is one.
void dnssd_unregister_raop(dnssd_t* dnssd);
void dnssd_unregister_airplay(dnssd_t* dnssd);
// A null context passed to the four calls above, or a null name, is a broken contract: the
// process ends.
