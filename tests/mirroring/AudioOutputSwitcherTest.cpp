/*
 * Tests how the switcher moves the default sound output to the virtual device and back, using a
 * sound server held in memory and a defaults file in a temporary folder. Each test sets the output
 * names and the current output, calls the switcher, then checks the current output, the requests
 * made and the record under kKavoraSavedAudioOutput. That record is the state that links routing,
 * restoring and recovery after a crash. The fixture is built anew for each test, so no record
 * passes from one to the next.
 */
#include <gtest/gtest.h>

#include "core/UserDefaultsKeys.h"
#include "mirroring/AudioOutputSwitcher.h"
#include "platform/AudioOutputs.h"
#include "platform/UserDefaults.h"
#include "support/TestUtil.h"

using namespace kavora;

namespace {

class FakeOutputs : public AudioOutputs {
public:
    QStringList names;
    QString current;
    bool reachable = true;
    QStringList setCalls;

    // An unreachable server gives no value at all, which is different from a server that answers
    // with an empty list.
    std::optional<QStringList> outputNames() override {
        if (!reachable) return std::nullopt;
        return names;
    }
    std::optional<QString> defaultOutput() override {
        if (!reachable) return std::nullopt;
        return current;
    }
    // The request is recorded before it is judged, so refused ones are in setCalls too. An empty
    // setCalls therefore means that the switcher didn't ask, not that it was turned down.
    bool setDefaultOutput(const QString& name) override {
        setCalls << name;
        if (!reachable || !names.contains(name)) return false;
        current = name;
        return true;
    }
    QString lastError() const override { return reachable ? QString() : "no sound server"; }
};

class Switching : public ::testing::Test {
protected:
    // The order of these members matters: defaults needs the folder, and the switcher works on
    // outputs and defaults, so it is built after them and destroyed before them.
    FakeOutputs outputs;
    test::TempDir dir;
    UserDefaults defaults{dir.file("defaults.ini")};
    AudioOutputSwitcher switcher{outputs, defaults};

    QString saved() const { return defaults.stringForKey(kKavoraSavedAudioOutput); }
    bool hasSaved() const { return defaults.hasStoredValue(kKavoraSavedAudioOutput); }
};

}  // namespace

TEST_F(Switching, FindsOnlyTheExactName) {
    // The near misses (a longer name, other case, a trailing space) come before the exact name, so
    // a looser comparison would stop at one of them first.
    outputs.names = {"KavoraAudio2", "kavoraaudio", "KavoraAudio ", "KavoraAudio", "Speakers"};
    EXPECT_EQ(switcher.deviceFind("KavoraAudio"), "KavoraAudio");
    EXPECT_TRUE(switcher.deviceExists("KavoraAudio"));
    EXPECT_EQ(switcher.deviceFind("Kavora"), "");
    EXPECT_EQ(switcher.deviceFind("KAVORAAUDIO"), "");
    EXPECT_EQ(switcher.deviceFind(""), "");
    EXPECT_FALSE(audio_device_name_matches("KavoraAudio2", "KavoraAudio"));
    EXPECT_TRUE(audio_device_name_matches("KavoraAudio", "KavoraAudio"));
}

TEST_F(Switching, ACastRoutesAndRestoresThroughThePersistedOutput) {
    outputs.names = {"Speakers", "KavoraAudio", "Headset"};
    outputs.current = "Headset";
    const QString before = switcher.defaultOutput();
    EXPECT_EQ(before, "Headset");

    switcher.routeOutput("KavoraAudio");
    EXPECT_EQ(outputs.current, "KavoraAudio");
    EXPECT_EQ(saved(), "Headset");  // kept while the cast runs

    // The default is now the virtual output itself. Saving it again would replace "Headset" with
    // "KavoraAudio" and lose the way back.
    switcher.routeOutput("KavoraAudio");  // routing again keeps the real output saved
    EXPECT_EQ(saved(), "Headset");

    switcher.setDefaultOutput(before);
    EXPECT_EQ(outputs.current, "Headset");
    EXPECT_FALSE(hasSaved());
}

TEST_F(Switching, UnknownNamesChangeNothing) {
    outputs.names = {"Speakers", "KavoraAudio"};
    outputs.current = "Speakers";
    switcher.routeOutput("NoSuchOutput");
    switcher.routeOutput("kavoraaudio");
    switcher.setDefaultOutput("NoSuchOutput");
    // An empty name changes nothing here because the default is a real output; the next test shows
    // the fallback when it is the virtual one.
    switcher.setDefaultOutput("");
    EXPECT_EQ(outputs.current, "Speakers");
    EXPECT_TRUE(outputs.setCalls.isEmpty());  // nothing was even asked of the server
    EXPECT_FALSE(hasSaved());
}

// Restoring while the sound is still on the virtual output never leaves it there.
TEST_F(Switching, RestoringWithoutAUsableSavedOutput) {
    struct Case {
        const char* why;
        QStringList names;
        QString persisted;  // empty: none
        QString restore;    // what the caller saved
        QString expected;
    };
    const Case cases[] = {
        {"nothing saved: the first other output",
         {"KavoraAudio", "Speakers", "Headset"},
         "",
         "",
         "Speakers"},
        {"the caller's reading failed: the persisted one",
         {"KavoraAudio", "Speakers", "Headset"},
         "Headset",
         "",
         "Headset"},
        {"the saved output is gone", {"KavoraAudio", "Speakers"}, "", "UsbHeadset", "Speakers"},
        {"the persisted one is gone too",
         {"KavoraAudio", "Speakers"},
         "UsbHeadset",
         "UsbHeadset",
         "Speakers"},
        {"no other output at all", {"KavoraAudio"}, "", "", "KavoraAudio"},
    };
    // The cases show the fallbacks: a name that is empty or gone gives way to the persisted
    // output, and that to the first output other than the virtual one. In the second case
    // "Headset" wins over "Speakers", although "Speakers" is earlier in the list. With no other
    // output the default stays where it is.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        outputs.names = c.names;
        outputs.current = "KavoraAudio";
        // Cleared for each case, so that a record left by the case before can't decide this one.
        defaults.removeObjectForKey(kKavoraSavedAudioOutput);
        if (!c.persisted.isEmpty()) defaults.setString(kKavoraSavedAudioOutput, c.persisted);
        switcher.setDefaultOutput(c.restore);
        EXPECT_EQ(outputs.current, c.expected);
    }
}

TEST_F(Switching, AStartAfterACrashRestoresTheSavedOutput) {
    outputs.names = {"KavoraAudio", "Speakers", "Headset"};
    outputs.current = "KavoraAudio";
    defaults.setString(kKavoraSavedAudioOutput, "Headset");
    // The default is still the virtual output and a record exists, the state left when a cast ends
    // without restoring. Recovery uses the record and then removes it.
    switcher.recoverAfterCrash();
    EXPECT_EQ(outputs.current, "Headset");
    EXPECT_FALSE(hasSaved());

    // A default somewhere else is the user's: only the stale record goes.
    outputs.current = "Speakers";
    defaults.setString(kKavoraSavedAudioOutput, "Headset");
    switcher.recoverAfterCrash();
    EXPECT_EQ(outputs.current, "Speakers");
    EXPECT_FALSE(hasSaved());
}

TEST_F(Switching, NoSoundServerMeansNoOutput) {
    outputs.reachable = false;
    EXPECT_EQ(switcher.defaultOutput(), "");
    EXPECT_FALSE(switcher.deviceExists("KavoraAudio"));
    switcher.routeOutput("KavoraAudio");
    switcher.recoverAfterCrash();
    // The fake would have recorded even a refused request, so this shows that neither call tried
    // to set an output while the server was away.
    EXPECT_TRUE(outputs.setCalls.isEmpty());
}
