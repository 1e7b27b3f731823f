#pragma once
// The RTSP server's callback record: what the server's threads call with what they receive.
// Filled once before any server thread runs and only read afterwards; each slot runs on the
// thread of its caller (the RTSP connection thread, an RTP receiver's thread or the
// mirror-stream thread), and an empty slot is skipped. Buffers and address texts handed over
// are valid during the call only.
#include <cstdint>

struct _tag_IFPCallBack;

struct raop_callbacks_s {
    void* context;   // handed to the audio slots and to preview_exit
    void* reserved;  // handed along to the audio slots

    void (*video_setup)(const char* sender_ip);                  // SETUP of stream type 110
    void (*video_close)(const char* sender_ip);                  // TEARDOWN of stream type 110
    void (*preview_exit)(const char* sender_ip, void* context);  // TEARDOWN of stream type 119
    void (*heartbeat)(const char* sender_ip);                    // every OPTIONS request
    // One complete packet of a mirror stream.
    void (*video_process_data)(const char* sender_ip, const unsigned char* data, int length,
                               int type);

    // An RTP audio stream starts; the result is its handle.
    void* (*audio_init)(void* context, void* reserved, int bits_per_sample, int channels,
                        int sample_rate, const char* sender_ip, int codec);
    void (*audio_process)(void* context, void* reserved, void* handle, const char* sender_ip,
                          const unsigned char* data, int length, int codec);
    void (*audio_destroy)(void* context, void* reserved, void* handle, const char* sender_ip,
                          int codec);
    void (*audio_flush)(void* reserved, void* handle);
    void (*audio_set_volume)(void* reserved, void* handle, float volume);
    void (*audio_set_metadata)(void* reserved, void* handle, const void* data, int length);
    void (*audio_set_coverart)(void* reserved, void* handle, const void* data, int length);
    void (*audio_remote_control_id)(void* reserved, const char* identifier,
                                    const char* active_remote);
    void (*audio_set_progress)(void* reserved, void* handle, uint32_t start, uint32_t current,
                               uint32_t end);
};
typedef struct raop_callbacks_s raop_callbacks_t;

// Fills the record from the application's: its user pointer as context, its preview-exit and
// audio functions, and the server's own stubs (which only print their names) for the video
// setup and close, the heartbeat and the audio events; reserved, the remote-control identifiers
// and the progress stay empty. video_process_data stays empty too: the service hands the
// mirror-stream packets to the application's record itself.
void raop_callbacks_fill(raop_callbacks_t* callbacks, const _tag_IFPCallBack* application);
