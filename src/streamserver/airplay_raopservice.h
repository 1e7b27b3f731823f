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

// The TCP ports that services made by later airplay_raopservice_init calls listen on (by default
// 51040 for RTSP and 51030 for the mirror stream). The application passes its port table here.
void airplay_raopservice_set_ports(uint16_t rtspPort, uint16_t mirrorPort);

// Allocates a service from the record; nothing listens yet. Null when it cannot be allocated.
airplay_raopservice_t airplay_raopservice_init(_tag_IFPCallBack* callbacks);
// Starts the mirror-stream server, then the RTSP server. Nothing for a null handle.
void airplay_raopservice_start(airplay_raopservice_t service);
// Stops both servers (waiting for their threads) and releases the ports. Nothing for null.
void airplay_raopservice_stop(airplay_raopservice_t service);
// Releases the service; the handle is invalid afterwards. Nothing for null.
void airplay_raopservice_destroy(airplay_raopservice_t service);
