// Where the inbound server's media goes: the receiver's screen to the preview decoder, its
// camera and microphone to the camera bridge, and only from the connected receiver.
#include <gtest/gtest.h>

#include <thread>

#include "Fakes.h"
#include "app/ReceiverService.h"
#include "core/KavoraGlobal.h"
#include "core/Timings.h"
#include "core/UserDefaultsKeys.h"
#include "platform/UserDefaults.h"
#include "support/LogCapture.h"

namespace kavora {
namespace {

// SetUp makes this address the connected receiver. kStranger is never made one, so a callback
// carrying it stands for a sender outside the session.
constexpr char kReceiver[] = "127.0.0.5";
constexpr char kStranger[] = "127.0.0.9";
// The length matters to the tests: sizeof gives 6, which the expected journal entries repeat as
// len=6 and the packet log line as its buffer length. Changing the number of bytes means changing
// those strings too.
const unsigned char kBytes[6] = {0, 0, 0, 1, 0x67, 0x42};

// One value for each callback of the record that deliver() can invoke. A new value needs its own
// case there, since the switch has no default and would silently deliver nothing.
enum class Call { Video, PreviewExit, AudioInit, AudioData, AudioStop };

// One callback invocation and its expected result. Tests that build a Route by hand leave expected
// null and check the journal themselves, because deliver() never looks at that field.
struct Route {
    const char* name;
    Call call;
    // For Video this is the stream, where the table uses 0 for the screen and 1 for the camera.
    // For the audio calls it is the codec, 4 for the microphone and 2 for the receiver's own
    // sound. PreviewExit ignores it.
    int streamOrCodec;
    // Passed on for Video only, and it must come out unchanged in the flag= part of the journal
    // entry.
    int flag;
    const char* sender;    // null: the server gave no address
    const char* expected;  // the journal entry; null: dropped
};

const Route kRoutes[] = {
    {"screen frame", Call::Video, 0, 1, kReceiver, "decoder.decode flag=1 len=6 ip=127.0.0.5"},
    // The decoder itself keeps only the connected receiver's screen.
    {"screen configuration from a stranger", Call::Video, 0, 0, kStranger,
     "decoder.decode flag=0 len=6 ip=127.0.0.9"},
    {"screen without sender", Call::Video, 0, 1, nullptr, nullptr},
    {"camera configuration", Call::Video, 1, 0, kReceiver,
     "byom.decodeCameraFrame flag=0 len=6 ip=127.0.0.5"},
    {"camera frame", Call::Video, 1, 1, kReceiver,
     "byom.decodeCameraFrame flag=1 len=6 ip=127.0.0.5"},
    {"camera from a stranger", Call::Video, 1, 1, kStranger, nullptr},
    {"camera without sender", Call::Video, 1, 1, nullptr, nullptr},
    {"unknown stream", Call::Video, 2, 1, kReceiver, nullptr},
    {"preview exit", Call::PreviewExit, 0, 0, kReceiver, "decoder.exitPreview"},
    {"preview exit from a stranger", Call::PreviewExit, 0, 0, kStranger, nullptr},
    {"preview exit without sender", Call::PreviewExit, 0, 0, nullptr, nullptr},
    {"microphone start", Call::AudioInit, 4, 0, kReceiver, "byom.resetResampleValue"},
    {"microphone start from a stranger", Call::AudioInit, 4, 0, kStranger, nullptr},
    {"microphone packet", Call::AudioData, 4, 0, kReceiver, "byom.sendAudioData len=6"},
    {"microphone packet from a stranger", Call::AudioData, 4, 0, kStranger, nullptr},
    {"microphone packet without sender", Call::AudioData, 4, 0, nullptr, nullptr},
    // The receiver's own sound is never played here.
    {"receiver sound start", Call::AudioInit, 2, 0, kReceiver, nullptr},
    {"receiver sound packet", Call::AudioData, 2, 0, kReceiver, nullptr},
    {"receiver sound stop", Call::AudioStop, 2, 0, kReceiver, nullptr},
    {"other codec", Call::AudioInit, 3, 0, kReceiver, nullptr},
};

// Runs a real ReceiverService between fakes that share one journal. A test calls start(), sends
// callbacks through deliver() and compares the journal, so a dropped call is visible as a missing
// entry.
class CallbackRoutingTest : public ::testing::Test {
protected:
    void SetUp() override {
        KavoraGlobal::resetForTesting();
        // Timings, like the defaults and KavoraGlobal, is shared by the whole process, so TearDown
        // has to put it back for the tests that follow.
        Timings::current().portCheckDelay = 600000;
        // Removed here as well as in TearDown, so a value left in the defaults from elsewhere
        // cannot make the stranger rows pass the sender check.
        UserDefaults::standard().removeObjectForKey(kAcceptAnyMediaSender);
        auto receiver = std::make_shared<Device>();
        receiver->setMHostIp(kReceiver);
        KavoraGlobal::setChoseDevice(receiver);
    }
    void TearDown() override {
        // The service goes first, while the settings and global state it works with are still in
        // place. The record is the pointer that service->ifpCallBack() returns, so it must not be
        // used after this.
        service.reset();
        UserDefaults::standard().removeObjectForKey(kAcceptAnyMediaSender);
        KavoraGlobal::resetForTesting();
        Timings::reset();
    }

    // Tests that need another receiver or setting change it before calling this. Without the
    // bridge, the test can hand it over later or leave it out altogether.
    void start(bool withBridge = true) {
        ReceiverServiceSeams seams = raop.seams();
        seams.makeDecoder = [this] { return std::make_shared<test::FakeDecoder>(journal); };
        // Creating a player leaves an entry even though none is returned. A route that wrongly
        // starts playback of the receiver's sound therefore fails the journal comparison instead
        // of going unnoticed.
        seams.makeAudioPlayer = [this](const PcmFormat&) {
            journal.add("player.make");
            return std::unique_ptr<PreviewAudioPlayer>();
        };
        service = std::make_unique<ReceiverService>(seams);
        service->startAirPlayRaopServicePack();
        if (withBridge) service->setByomManager(&byom);
        record = raop.initRecords.at(0);
        // Drops whatever starting the service and setting the bridge wrote, so that tests can
        // compare the whole journal with just the entries of their own calls.
        journal.clear();
    }

    // Calls the record as the inbound server does.
    void deliver(const Route& r) {
        void* user = record->user;
        switch (r.call) {
            case Call::Video:
                record->on_video(r.streamOrCodec, kBytes, sizeof kBytes, r.flag, user, r.sender);
                break;
            case Call::PreviewExit:
                record->on_preview_exit(r.sender, user);
                break;
            case Call::AudioInit:
                // Holds for both kinds of start sent this way: the microphone goes to the bridge
                // rather than a player, and the receiver's sound is not being played.
                EXPECT_EQ(
                    record->on_audio_init(user, nullptr, 16, 2, 44100, r.sender, r.streamOrCodec),
                    nullptr);  // no player: the handle is empty
                break;
            case Call::AudioData:
                record->on_audio_data(user, nullptr, nullptr, r.sender, kBytes, sizeof kBytes,
                                      r.streamOrCodec);
                break;
            case Call::AudioStop:
                record->on_audio_stop(user, nullptr, nullptr, r.sender, r.streamOrCodec);
                break;
        }
    }

    // Declared before the fakes because both are built with a reference to it. Members are
    // destroyed in reverse order, so the journal also outlives the fakes and the service.
    test::Journal journal;
    test::FakeRaopService raop{journal};
    test::FakeBYOMManager byom{journal};
    std::unique_ptr<ReceiverService> service;
    _tag_IFPCallBack* record = nullptr;
};

TEST_F(CallbackRoutingTest, EachPieceGoesWhereItBelongs) {
    start();
    for (const Route& r : kRoutes) {
        SCOPED_TRACE(r.name);
        journal.clear();
        // The server calls from its own threads.
        std::thread([&] { deliver(r); }).join();
        EXPECT_EQ(journal.entries(), r.expected ? QStringList{r.expected} : QStringList{});
    }
}

// The inbound server must hold the service's own record, not a copy, and user must lead back to
// the service, since the callbacks receive nothing else that identifies it.
TEST_F(CallbackRoutingTest, TheRecordIsFilledOnce) {
    start();
    EXPECT_EQ(record, service->ifpCallBack());
    EXPECT_EQ(record->user, service.get());
    EXPECT_NE(record->on_video, nullptr);
    EXPECT_NE(record->on_preview_exit, nullptr);
    EXPECT_NE(record->on_audio_init, nullptr);
    EXPECT_NE(record->on_audio_data, nullptr);
    EXPECT_NE(record->on_audio_stop, nullptr);
}

TEST_F(CallbackRoutingTest, TheSettingAcceptsAnySenderButNeverANullOne) {
    UserDefaults::standard().setBool(kAcceptAnyMediaSender, true);
    start();
    deliver({"", Call::Video, 1, 1, kStranger, nullptr});
    deliver({"", Call::AudioData, 4, 0, "10.1.2.3", nullptr});
    deliver({"", Call::Video, 1, 1, nullptr, nullptr});
    deliver({"", Call::PreviewExit, 0, 0, nullptr, nullptr});
    EXPECT_EQ(journal.entries(), QStringList({"byom.decodeCameraFrame flag=1 len=6 ip=127.0.0.9",
                                              "byom.sendAudioData len=6"}));
}

TEST_F(CallbackRoutingTest, NothingIsAcceptedWithoutAConnectedReceiver) {
    KavoraGlobal::setChoseDevice(nullptr);
    start();
    for (const Route& r : kRoutes) {
        // The service passes screen data with a sender address on to the decoder whoever sent it,
        // as the stranger's screen row shows, so these rows would put entries in the journal.
        if (r.call == Call::Video && r.streamOrCodec == 0) continue;  // the decoder decides
        deliver(r);
    }
    EXPECT_TRUE(journal.entries().isEmpty()) << journal.entries().join(", ").toStdString();
}

TEST_F(CallbackRoutingTest, CameraAndMicrophoneBeforeTheBridgeExistsAreDropped) {
    start(/*withBridge=*/false);
    deliver({"", Call::Video, 1, 1, kReceiver, nullptr});
    deliver({"", Call::AudioInit, 4, 0, kReceiver, nullptr});
    deliver({"", Call::AudioData, 4, 0, kReceiver, nullptr});
    EXPECT_TRUE(journal.entries().isEmpty());
}

TEST_F(CallbackRoutingTest, MicrophoneLengthIsLoggedAtPacket502ThenEvery501) {
    test::LogCapture logs;
    auto lines = [&] { return logs.lines().count("------------receive buffer len = 6"); };
    start();
    const Route packet{"", Call::AudioData, 4, 0, kReceiver, nullptr};
    // The count includes each delivered packet: 501 here log nothing, the next one logs, 500 more
    // bring the total to 1002 without a line, and packet 1003 logs again, which is 502 + 501.
    for (int i = 0; i < 501; ++i)
        deliver(packet);
    EXPECT_EQ(lines(), 0);
    deliver(packet);  // 502nd
    EXPECT_EQ(lines(), 1);
    for (int i = 0; i < 500; ++i)
        deliver(packet);
    EXPECT_EQ(lines(), 1);
    deliver(packet);  // 1003rd
    EXPECT_EQ(lines(), 2);
}

// The server's threads call in while the main thread hands over the bridge and a new receiver.
class ReceiverServiceThreads : public CallbackRoutingTest {};

TEST_F(ReceiverServiceThreads, SessionsOnSeveralThreadsWhileTheBridgeArrives) {
    start(/*withBridge=*/false);
    const Route sessions[] = {
        {"", Call::Video, 0, 1, kReceiver, nullptr},
        {"", Call::Video, 1, 1, kReceiver, nullptr},
        {"", Call::AudioData, 4, 0, kReceiver, nullptr},
        {"", Call::AudioInit, 2, 0, kReceiver, nullptr},
        {"", Call::AudioData, 2, 0, kReceiver, nullptr},
        {"", Call::AudioStop, 2, 0, kReceiver, nullptr},
        {"", Call::PreviewExit, 0, 0, kReceiver, nullptr},
    };
    std::vector<std::thread> threads;
    // Each thread takes its own copy of the route, as the loop variable does not outlive its
    // iteration. The other captures are references, so the threads have to be joined before this
    // test returns.
    for (const Route& r : sessions)
        threads.emplace_back([&, r] {
            for (int i = 0; i < 300; ++i)
                deliver(r);
        });
    // Every replacement has the same address, so the sender check must succeed whichever Device a
    // callback happens to see. That is what makes exact counts possible below.
    for (int i = 0; i < 50; ++i) {
        auto receiver = std::make_shared<Device>();
        receiver->setMHostIp(kReceiver);
        KavoraGlobal::setChoseDevice(receiver);
        if (i == 25) service->setByomManager(&byom);
    }
    for (std::thread& t : threads)
        t.join();
    const QStringList entries = journal.entries();
    // Screen frames and preview exits need no bridge, so all 300 of each must arrive. Camera
    // frames sent before the bridge was set are dropped, and how many depends on scheduling, so
    // only an upper limit can be checked.
    EXPECT_EQ(entries.filter("decoder.decode").size(), 300);
    EXPECT_EQ(entries.filter("decoder.exitPreview").size(), 300);
    EXPECT_LE(entries.filter("byom.decodeCameraFrame").size(), 300);
}

// With playback of the receiver's sound switched on (nothing in the application does it), a
// player is made at the stream's start with the announced format, or at the first packet with
// what was announced (44100 Hz, 2 channels, 16 bits for what was 0), and plays each packet of
// the connected receiver; switched off, the first packet ends the player.
TEST_F(CallbackRoutingTest, ReceiverSoundPlaysOnlyWhileSwitchedOn) {
    // Writes to the fixture's journal instead of playing, which puts the player's creation,
    // packets and stops into one ordered list.
    struct RecordingPlayer final : PreviewAudioPlayer {
        explicit RecordingPlayer(test::Journal& j) : journal(j) {}
        void play(const QByteArray& pcm) override {
            journal.add(QStringLiteral("player.play len=%1").arg(pcm.size()));
        }
        void stop() override { journal.add("player.stop"); }
        test::Journal& journal;
    };
    // The service is built here rather than by start(), whose player factory returns null. No
    // bridge is set, because only codec 2 is used.
    ReceiverServiceSeams seams = raop.seams();
    seams.makeAudioPlayer = [this](const PcmFormat& f) {
        journal.add(QStringLiteral("player.make %1/%2/%3")
                        .arg(f.sampleRate)
                        .arg(f.channelsPerFrame)
                        .arg(f.bitsPerChannel));
        return std::make_unique<RecordingPlayer>(journal);
    };
    service = std::make_unique<ReceiverService>(seams);
    service->startAirPlayRaopServicePack();
    record = raop.initRecords.at(0);
    void* user = record->user;
    const auto packet = [&](const char* sender) {
        record->on_audio_data(user, nullptr, nullptr, sender, kBytes, sizeof kBytes, 2);
    };

    KavoraGlobal::setIsPlayHostPreviewAudio(true);
    journal.clear();
    // The callback takes bits, channels, rate, while the journal shows rate/channels/bits: 16, 1,
    // 48000 becomes 48000/1/16.
    EXPECT_NE(record->on_audio_init(user, nullptr, 16, 1, 48000, kReceiver, 2), nullptr);
    packet(kReceiver);
    packet(kStranger);  // not the connected receiver: not played
    record->on_audio_stop(user, nullptr, nullptr, kReceiver, 2);
    EXPECT_EQ(journal.entries(),
              (QStringList{"player.make 48000/1/16", "player.play len=6", "player.stop"}));

    // Switched off: the first packet ends the player; then nothing more is made.
    journal.clear();
    // The stop callback above stopped the player but did not discard it, so switching off brings
    // one more player.stop at the first packet. The second packet finds no player and adds
    // nothing.
    KavoraGlobal::setIsPlayHostPreviewAudio(false);
    packet(kReceiver);
    packet(kReceiver);
    EXPECT_EQ(journal.entries(), QStringList{"player.stop"});

    // On again, after a start that announced nothing: the defaults.
    journal.clear();
    // Sent while playback is still off, so no player is made and the handle is null. The next
    // packet then has to create the player itself, turning the announced 0/0/0 into 44100/2/16
    // before it is played.
    EXPECT_EQ(record->on_audio_init(user, nullptr, 0, 0, 0, kReceiver, 2), nullptr);
    KavoraGlobal::setIsPlayHostPreviewAudio(true);
    packet(kReceiver);
    EXPECT_EQ(journal.entries(), (QStringList{"player.make 44100/2/16", "player.play len=6"}));
}

}  // namespace
}  // namespace kavora
