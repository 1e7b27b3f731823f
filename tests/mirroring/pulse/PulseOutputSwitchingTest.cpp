#include <QStringList>

#include "core/UserDefaultsKeys.h"
#include "mirroring/AudioOutputSwitcher.h"
#include "mirroring/pulse/PulseFixture.h"
#include "platform/UserDefaults.h"
#include "platform/linux/LinuxPlatform.h"

using namespace kavora;

namespace {

class PulseSwitching : public test::PulseFixture {
protected:
    void SetUp() override {
        PulseFixture::SetUp();
        if (IsSkipped()) return;
        UserDefaults::standard().removeObjectForKey(kKavoraSavedAudioOutput);
        setAudioOutputs(makePulseAudioOutputs);
    }
    void TearDown() override {
        setAudioOutputs(nullptr);
        PulseFixture::TearDown();
    }

    // Every stream is on this sink.
    bool streamsOn(const QString& sink, std::size_t count) {
        return test::waitUntil(
            [&] {
                const auto streams = streamSinks();
                if (streams.size() != count) return false;
                for (const auto& [index, on] : streams)
                    if (on != sink) return false;
                return true;
            },
            10000);
    }
};

}  // namespace

// The cast's whole round: the default output and the streams playing on it go to exactly
// "KavoraAudio" (never a look-alike) and come back.
TEST_F(PulseSwitching, ACastRoutesToKavoraAudioAndBack) {
    // Look-alikes first: a prefix or a case-blind match would pick one of them.
    for (const char* name : {"Speakers", "KavoraAudio2", "kavoraaudio", "KavoraAudio"})
        ASSERT_NO_FATAL_FAILURE(addSink(name));
    setDefaultSink("Speakers");
    ASSERT_NO_FATAL_FAILURE(play());
    ASSERT_NO_FATAL_FAILURE(play());
    ASSERT_TRUE(streamsOn("Speakers", 2));
    // One stream the user put on "Speakers" by hand: the server leaves such a stream where it
    // is when the default changes, so only our move takes it along.
    setDefaultSink("KavoraAudio2");
    pactl({"move-sink-input", streamSinks().begin()->first, "Speakers"});
    setDefaultSink("Speakers");
    ASSERT_TRUE(streamsOn("Speakers", 2));
    ASSERT_TRUE(audio_device_exists("KavoraAudio"));
    EXPECT_FALSE(audio_device_exists("Kavora"));

    const QString saved = audio_get_default_output();
    EXPECT_EQ(saved, "Speakers");
    audio_route_output("KavoraAudio");
    EXPECT_EQ(defaultSink(), "KavoraAudio");
    EXPECT_TRUE(streamsOn("KavoraAudio", 2));
    EXPECT_EQ(UserDefaults::standard().stringForKey(kKavoraSavedAudioOutput), "Speakers");

    for (const char* unknown : {"NoSuchOutput", "KAVORAAUDIO", "Speakers ", "@DEFAULT_SINK@", "0"})
        audio_route_output(unknown);
    EXPECT_EQ(defaultSink(), "KavoraAudio");

    audio_set_default_output(saved);
    EXPECT_EQ(defaultSink(), "Speakers");
    EXPECT_TRUE(streamsOn("Speakers", 2));
    EXPECT_FALSE(UserDefaults::standard().hasStoredValue(kKavoraSavedAudioOutput));

    audio_set_default_output("NoSuchOutput");
    EXPECT_EQ(defaultSink(), "Speakers");
}

TEST_F(PulseSwitching, RestoringWithNothingSavedPicksTheFirstOtherOutput) {
    for (const char* name : {"KavoraAudio", "Speakers", "Headset"})
        ASSERT_NO_FATAL_FAILURE(addSink(name));
    setDefaultSink("KavoraAudio");
    audio_set_default_output("");
    EXPECT_EQ(defaultSink(), "Speakers");
}

TEST_F(PulseSwitching, AStartAfterACrashRestoresTheSavedOutput) {
    for (const char* name : {"KavoraAudio", "Speakers", "Headset"})
        ASSERT_NO_FATAL_FAILURE(addSink(name));
    setDefaultSink("Headset");
    ASSERT_NO_FATAL_FAILURE(play());
    audio_route_output("KavoraAudio");
    ASSERT_EQ(defaultSink(), "KavoraAudio");
    // The process ends here without restoring; the next one starts.
    audio_recover_default_output();
    EXPECT_EQ(defaultSink(), "Headset");
    EXPECT_TRUE(streamsOn("Headset", 1));
    EXPECT_FALSE(UserDefaults::standard().hasStoredValue(kKavoraSavedAudioOutput));
}
