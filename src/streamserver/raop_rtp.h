#pragma once
// The RTP audio receiver of one RTSP connection: three UDP sockets on ephemeral ports (control,
// timing, data) and a thread that waits on them 5 ms at a time, reorders the data packets
// (raop_buffer) and hands their audio in sequence order to the callback record's audio slots.
// Events posted by the RTSP connection (volume, flush, metadata, cover image, progress) reach
// the record on the receiver's thread. Datagrams come only from the peer the receiver is told.
#include <cstdint>

#include "streamserver/logger.h"
#include "streamserver/raop_callbacks.h"

struct raop_rtp_s;
typedef struct raop_rtp_s raop_rtp_t;

// -42: no flush pending.
inline constexpr int RAOP_RTP_NO_FLUSH = -42;

// A stopped receiver of the codec kind (2 AAC-ELD, decoded; others kept as they arrive) with a
// copy of the record; none when memory runs out.
raop_rtp_t* raop_rtp_init(logger_t* logger, const raop_callbacks_t* callbacks, int codec_kind);
void raop_rtp_free(raop_rtp_t* rtp);  // stops it first

// Datagrams are taken only from this address (4 bytes, IPv4); a receiver never told takes none.
// Its text is the sender address handed to every audio slot, audio_init's too. Before start.
void raop_rtp_set_remote(raop_rtp_t* rtp, const unsigned char* address, int length);
// Takes datagrams from every address (tests of the receiver on its own); the sender address is
// then empty at audio_init and the latest datagram's source afterwards. Before start.
void raop_rtp_accept_any_remote(raop_rtp_t* rtp);

// Binds the three UDP sockets, writes their ports and starts the thread; 0 then. -1 when a socket
// could not be made (nothing written), 1 when it runs already. Without use_udp: one TCP socket
// whose port is the data port (the others 0), taking one peer's packets framed as "$", channel
// 0, a 16-bit big-endian length and the packet, each in the next turn; no audio_init then, and
// the slots get no stream handle.
int raop_rtp_start(raop_rtp_t* rtp, int use_udp, unsigned short control_rport,
                   unsigned short timing_rport, unsigned short* control_lport,
                   unsigned short* timing_lport, unsigned short* data_lport);
// Ends the thread (which calls audio_destroy), closes the sockets and empties the buffer.
void raop_rtp_stop(raop_rtp_t* rtp);
int raop_rtp_is_running(raop_rtp_t* rtp);

// Events, taken by the thread after its next wait. A volume is clamped to -144..0 (a value that
// is not a number is ignored); bytes of length 0 or less are ignored.
void raop_rtp_set_volume(raop_rtp_t* rtp, float volume);
void raop_rtp_set_metadata(raop_rtp_t* rtp, const char* data, int length);
void raop_rtp_set_coverart(raop_rtp_t* rtp, const char* data, int length);
void raop_rtp_set_progress(raop_rtp_t* rtp, uint32_t start, uint32_t current, uint32_t end);
void raop_rtp_remote_control_id(raop_rtp_t* rtp, const char* dacp_id, const char* active_remote);
// next_seqnum: packets before it are late from now on; -1 empties the buffer.
void raop_rtp_flush(raop_rtp_t* rtp, int next_seqnum);
