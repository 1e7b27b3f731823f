#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "streamserver/airplay_raopservice.h"
#include "streamserver/raop_callbacks.h"

namespace {

std::vector<std::string> gCalls;

void onPreviewExit(const char* ip, void* user) {
    gCalls.push_back(std::string("preview_exit ") + ip + (user ? " user" : ""));
}
void* onAudioInit(void* user, void*, int bits, int channels, int rate, const char* ip, int codec) {
    gCalls.push_back("audio_init " + std::to_string(bits) + " " + std::to_string(channels) + " " +
                     std::to_string(rate) + " " + ip + " " + std::to_string(codec));
    return user;
}
void onAudioData(void*, void*, void* handle, const char*, const unsigned char*, int length,
                 int codec) {
    gCalls.push_back("audio_data " + std::to_string(length) + " " + std::to_string(codec) +
                     (handle ? " handle" : ""));
}
void onAudioStop(void*, void*, void*, const char* ip, int) {
    gCalls.push_back(std::string("audio_stop ") + ip);
}

}  // namespace

TEST(RaopCallbacks, FilledFromTheApplicationsRecord) {
    int user = 0;
    _tag_IFPCallBack application{&user,       nullptr,     onPreviewExit,
                                 onAudioInit, onAudioData, onAudioStop};
    raop_callbacks_t callbacks;
    raop_callbacks_fill(&callbacks, &application);
    EXPECT_EQ(callbacks.context, &user);
    EXPECT_EQ(callbacks.reserved, nullptr);
    EXPECT_EQ(callbacks.video_process_data, nullptr);  // the service's own router goes there
    EXPECT_EQ(callbacks.audio_remote_control_id, nullptr);
    EXPECT_EQ(callbacks.audio_set_progress, nullptr);

    gCalls.clear();
    callbacks.preview_exit("10.0.0.2", callbacks.context);
    void* handle =
        callbacks.audio_init(callbacks.context, callbacks.reserved, 16, 2, 44100, "10.0.0.2", 2);
    const unsigned char pcm[4] = {};
    callbacks.audio_process(callbacks.context, callbacks.reserved, handle, "10.0.0.2", pcm, 4, 2);
    callbacks.audio_destroy(callbacks.context, callbacks.reserved, handle, "10.0.0.2", 2);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"preview_exit 10.0.0.2 user",
                                                "audio_init 16 2 44100 10.0.0.2 2",
                                                "audio_data 4 2 handle", "audio_stop 10.0.0.2"}));

    // The server's own slots print their names only.
    testing::internal::CaptureStdout();
    callbacks.video_setup("10.0.0.2");
    callbacks.video_close("10.0.0.2");
    callbacks.heartbeat("10.0.0.2");
    callbacks.audio_flush(nullptr, handle);
    callbacks.audio_set_volume(nullptr, handle, -10.0f);
    callbacks.audio_set_metadata(nullptr, handle, pcm, 4);
    callbacks.audio_set_coverart(nullptr, handle, pcm, 4);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              " --video_setup video_close audio_flush audio_set_volume audio_set_metadata"
              " audio_set_coverart");
}
