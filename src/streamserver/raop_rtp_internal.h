#pragma once
// What the RTP receiver's two threads (datagrams, or one stream socket) share.
#include <sys/socket.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "streamserver/raop_buffer.h"
#include "streamserver/raop_rtp.h"

inline constexpr int kNoFlush = RAOP_RTP_NO_FLUSH;

struct raop_rtp_s {
    logger_t* logger = nullptr;
    raop_callbacks_t callbacks{};
    raop_buffer_t* buffer = nullptr;

    std::mutex run_mutex;  // guards running, joined and the pending events
    int running = 0;
    int joined = 1;

    float volume = 0;
    int volume_changed = 0;
    std::vector<char> metadata;
    std::vector<char> coverart;
    std::string dacp_id;
    std::string active_remote;
    int remote_control_pending = 0;
    uint32_t progress_start = 0;
    uint32_t progress_curr = 0;
    uint32_t progress_end = 0;
    int progress_changed = 0;
    int flush = kNoFlush;

    std::thread thread;

    unsigned short control_rport = 0;
    unsigned short timing_rport = 0;
    int csock = -1;
    int tsock = -1;
    int dsock = -1;
    unsigned short control_lport = 0;
    unsigned short timing_lport = 0;
    unsigned short data_lport = 0;

    sockaddr_storage control_saddr{};
    socklen_t control_saddr_len = 0;
    unsigned short control_seqnum = 0;
    int codec_kind = 0;

    unsigned char remote[4] = {};
    int remote_known = 0;
    int any_remote = 0;
};

// Delivers the pending events on the receiver's thread; 1 when the receiver is to stop.
int raop_rtp_process_events(raop_rtp_t* rtp, void* handle);
// The stream-socket form of raop_rtp_start (called under the run mutex): one TCP socket on an
// ephemeral port, its port as the data port, 0 for the other two.
int raop_rtp_start_tcp(raop_rtp_t* rtp, unsigned short* control_lport, unsigned short* timing_lport,
                       unsigned short* data_lport);
