#include "streamserver/raop_callbacks.h"

#include <cstdio>

#include "streamserver/airplay_raopservice.h"
#include "streamserver/contract.h"

namespace {

void videoSetup(const char*) {
    std::printf(" --%s", "video_setup");
}
void videoClose(const char*) {
    std::printf(" %s", "video_close");
}
void heartbeat(const char*) {}
void audioFlush(void*, void*) {
    std::printf(" %s", "audio_flush");
}
void audioSetVolume(void*, void*, float) {
    std::printf(" %s", "audio_set_volume");
}
void audioSetMetadata(void*, void*, const void*, int) {
    std::printf(" %s", "audio_set_metadata");
}
void audioSetCoverart(void*, void*, const void*, int) {
    std::printf(" %s", "audio_set_coverart");
}

}  // namespace

void raop_callbacks_fill(raop_callbacks_t* callbacks, const _tag_IFPCallBack* application) {
    STREAMSERVER_REQUIRE(callbacks && application);
    *callbacks = raop_callbacks_t{};
    callbacks->context = application->user;
    callbacks->video_setup = videoSetup;
    callbacks->video_close = videoClose;
    callbacks->preview_exit = application->on_preview_exit;
    callbacks->heartbeat = heartbeat;
    callbacks->audio_init = application->on_audio_init;
    callbacks->audio_process = application->on_audio_data;
    callbacks->audio_destroy = application->on_audio_stop;
    callbacks->audio_flush = audioFlush;
    callbacks->audio_set_volume = audioSetVolume;
    callbacks->audio_set_metadata = audioSetMetadata;
    callbacks->audio_set_coverart = audioSetCoverart;
}
