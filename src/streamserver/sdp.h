#pragma once
// The SDP text of an ANNOUNCE body (RFC 4566), split into lines once. Each getter returns the
// value of its line (the rest of the line after "x=", for attributes after the first colon) or
// none when the line is absent; rtpmap and fmtp keep their first line, the others their last.
// Only lines that end in a line feed are read.
struct sdp_s;
typedef struct sdp_s sdp_t;

// None when memory runs out. The text ends at its first NUL byte.
sdp_t* sdp_parse(const char* data, int length);
void sdp_free(sdp_t* sdp);  // none does nothing

const char* sdp_get_version(const sdp_t* sdp);
const char* sdp_get_origin(const sdp_t* sdp);
const char* sdp_get_session(const sdp_t* sdp);
const char* sdp_get_connection(const sdp_t* sdp);
const char* sdp_get_time(const sdp_t* sdp);
const char* sdp_get_media(const sdp_t* sdp);
const char* sdp_get_rtpmap(const sdp_t* sdp);
const char* sdp_get_fmtp(const sdp_t* sdp);
const char* sdp_get_rsaaeskey(const sdp_t* sdp);
const char* sdp_get_fpaeskey(const sdp_t* sdp);
const char* sdp_get_aesiv(const sdp_t* sdp);
const char* sdp_get_min_latency(const sdp_t* sdp);
