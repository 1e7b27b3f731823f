#pragma once
// The inbound stream server's service interface: what the application calls to run the RTSP
// server and the mirror-stream server that receive a receiver's screen, camera and microphone.
// Plain records and functions; the server calls the application back through _tag_IFPCallBack
// on threads of its own.
#include <cstdint>

// The application's callback record. `user` is handed back to every callback unchanged. The
// record must stay valid while a service made from it exists.
struct _tag_IFPCallBack {
    void* user;
    // One buffer of a mirror stream: stream 0 the receiver's screen, 1 its camera; flag 0 the
    // codec configuration (parameter sets), 1 a frame. On the mirror-stream server's thread.
    void (*on_video)(int stream, const unsigned char* data, uint32_t length, int flag, void* user,
                     const char* senderIp);
    // The receiver ended its screen stream (TEARDOWN naming stream type 119). On the RTSP thread.
    void (*on_preview_exit)(const char* senderIp, void* user);
    // An audio session starts (16 bits, 2 channels, 44100 Hz; codec 2 the receiver's sound as
    // PCM, codec 4 the camera bridge's raw PCM microphone). The result is the session's handle.
    void* (*on_audio_init)(void* user, void* reserved, int bitsPerSample, int channels,
                           int sampleRate, const char* senderIp, int codec);
    // One PCM packet of the session, in order, on the session's thread.
    void (*on_audio_data)(void* user, void* reserved, void* handle, const char* senderIp,
                          const unsigned char* data, int length, int codec);
    // The session's thread ends.
    void (*on_audio_stop)(void* user, void* reserved, void* handle, const char* senderIp,
                          int codec);
};

struct airplay_raopservice_s;
typedef airplay_raopservice_s* airplay_raopservice_t;

// What a service is made with beside the application's record.
struct airplay_raopservice_options {
    uint16_t rtsp_port = 51040;    // 0: any free port, see airplay_raopservice_rtsp_port
    uint16_t mirror_port = 51030;  // 0 likewise; a SETUP of the screen stream announces it
    // The PEM text of the server's RSA key, which answers a sender's challenge; copied. None:
    // challenges get an empty answer.
    const char* pem_key = nullptr;
    unsigned char hwaddr[6] = {};  // mixed into the challenge's answer
    // Whether a peer (dotted-decimal IPv4) may connect to the RTSP and mirror ports, called with
    // the record's user on the servers' threads; none admits every peer. Audio is taken only
    // from the RTSP peer that set it up.
    int (*accept_peer)(void* user, const char* senderIp) = nullptr;
};

// The TCP ports that services made by later airplay_raopservice_init calls listen on (by default
// 51040 for RTSP and 51030 for the mirror stream).
void airplay_raopservice_set_ports(uint16_t rtspPort, uint16_t mirrorPort);

// Allocates a service from the record; nothing listens yet. Null when it cannot be allocated.
// The RTSP server is missing (and stays so for the service's life) when it cannot be made.
airplay_raopservice_t airplay_raopservice_init_with_options(
    _tag_IFPCallBack* callbacks, const airplay_raopservice_options* options);
// The same with the ports of airplay_raopservice_set_ports, no key and no peer check.
airplay_raopservice_t airplay_raopservice_init(_tag_IFPCallBack* callbacks);
// Starts the mirror-stream server, then the RTSP server. Nothing for a null handle.
void airplay_raopservice_start(airplay_raopservice_t service);
// Stops both servers (waiting for their threads) and releases the ports. Nothing for null.
void airplay_raopservice_stop(airplay_raopservice_t service);
// Releases the service (stopping it first); the handle is invalid afterwards. Nothing for null.
void airplay_raopservice_destroy(airplay_raopservice_t service);

// The ports listened on while started (the bound ones for port 0), 0 while not.
uint16_t airplay_raopservice_rtsp_port(airplay_raopservice_t service);
uint16_t airplay_raopservice_mirror_port(airplay_raopservice_t service);

// Routes one mirror-stream packet to the record's on_video by its type: 0x0100 and 0x0101 as
// stream 0 (the receiver's screen) with flags 0 (codec configuration) and 1 (a frame), 0x0200
// and 0x0201 as stream 1 (its camera) likewise; other types go nowhere.
void video_process_data(const _tag_IFPCallBack* application, const char* senderIp,
                        const unsigned char* data, int length, int type);
