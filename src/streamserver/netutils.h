#pragma once
// Socket helpers of the stream server's listeners (the RTSP and mirror-stream servers, the RTP
// receiver).
#include <sys/socket.h>

#include <cstdint>

// Nothing to set up on this system: 0, and a teardown that does nothing.
int netutils_setup();
void netutils_teardown();

// A socket bound to the unspecified address and *port (IPv6 only when use_ipv6, datagram when
// use_udp); the bound port is written back, so 0 yields the ephemeral port chosen. -1 on
// failure with errno as the failing call left it.
int netutils_init_socket(uint16_t* port, int use_ipv6, int use_udp);

// The raw address bytes inside a socket address: 4 for IPv4 and for IPv4-mapped IPv6, 16 for
// other IPv6; none (length 0) for another family.
const unsigned char* netutils_get_address(const struct sockaddr* address, int* length);

// Resolves a numeric host of the family (AF_INET or AF_INET6) into buffer; the address length,
// or -1 for another family, a failed lookup or a buffer too small.
int netutils_resolve_address(int family, const char* host, unsigned char* buffer, int size);
