// The SDP body of an ANNOUNCE request as a peer may send it.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "streamserver/sdp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Inputs above 1 MiB (1048576 bytes) are dropped, which also keeps the size within int for the
    // cast below.
    if (size > 1 << 20) return 0;
    sdp_t* sdp = sdp_parse(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const char* (*const getters[])(const sdp_t*) = {
        sdp_get_version,   sdp_get_origin,   sdp_get_session, sdp_get_connection,
        sdp_get_time,      sdp_get_media,    sdp_get_rtpmap,  sdp_get_fmtp,
        sdp_get_rsaaeskey, sdp_get_fpaeskey, sdp_get_aesiv,   sdp_get_min_latency,
    };
    // A getter may return null; strlen walks any other value to its terminator, before sdp_free
    // ends the parse result.
    for (auto get : getters)
        if (const char* value = get(sdp)) (void)std::strlen(value);
    sdp_free(sdp);
    return 0;
}
