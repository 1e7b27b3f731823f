// The main road against the fake receiver on loopback: the application as it starts for a user
// lists the receiver, its row's Connect button connects through the handshake, and the session
// screen's Cast button starts everything for real (cast control, the mirroring control client,
// X11 capture and encoder, the AAC-ELD sender over the virtual output, remote control through
// XTest). A private X screen is the captured desktop, the private sound server plays a tone.
// ffprobe and ffmpeg decode what the receiver got; xdotool tells where its records put the
// pointer. The casting screen's Stop sends TEARDOWN and gives the sound back.
#include <gtest/gtest.h>

#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QUdpSocket>
#include <cmath>

#include "core/KavoraGlobal.h"
#include "core/NetworkPorts.h"
#include "core/UserDefaultsKeys.h"
#include "discovery/ShowDeviceViewController.h"
#include "mirroring/AacMatroska.h"
#include "mirroring/AudioTestUtil.h"
#include "mirroring/pulse/PulseFixture.h"
#include "platform/DisplayCapabilities.h"
#include "platform/UserDefaults.h"
#include "platform/VirtualAudioDevice.h"
#include "platform/linux/LinuxPlatform.h"
#include "rig/ApplicationRig.h"
#include "session/CastController.h"
#include "session/ConnectSucceedViewController.h"
#include "streamserver/mirror_packet_header.h"
#include "support/XvfbServer.h"
#include "widgets/FlatButton.h"
#include "widgets/KavoraGlobalWindows.h"
#include "widgets/PermissionUtils.h"
#include "widgets/PlainTextLabel.h"

using namespace kavora;

namespace {

// A free UDP port of 127.0.0.1 for the local audio: the virtual output must know it before the
// audio sender binds it.
quint16 freeUdpPort() {
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0);
    return probe.localPort();
}

// Three seconds of a 750 Hz tone (float32 stereo, 44100 Hz), for pacat.
QString writeTone(const test::TempDir& dir) {
    QFile file(dir.file("tone.raw"));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    QByteArray pcm;
    for (int i = 0; i < 3 * 44100; ++i) {
        const float v = float(0.5 * std::sin(2 * M_PI * 750 * i / 44100.0));
        pcm.append(reinterpret_cast<const char*>(&v), 4)
            .append(reinterpret_cast<const char*>(&v), 4);
    }
    file.write(pcm);
    return file.fileName();
}

class CastEndToEnd : public test::PulseFixture {
protected:
    void SetUp() override {
        PulseFixture::SetUp();
        if (IsSkipped()) return;
        if (!test::XvfbServer::isInstalled()) GTEST_SKIP() << "no Xvfb";
        xvfb_ = std::make_unique<test::XvfbServer>("1280x720x24");
        ASSERT_FALSE(xvfb_->display().isEmpty());
        qputenv("KAVORA_CAPTURE_DISPLAY", xvfb_->display().toUtf8());
        app_ = std::make_unique<test::ApplicationRig>();

        // The receiver at 127.0.0.2: it answers discovery as a full receiver with the
        // session-control channel (feature bit 20), the handshake without a password, both
        // channels' heartbeats (cast mode 1: casting needs no moderator) and takes the cast.
        fake::HandshakeProfile profile;
        profile.name = "Meeting Room";
        profile.feature = "100100";
        app_->announce(test::kReceiverAddress, profile.name, profile.feature);
        app_->startReceiver(profile);
        app_->startSessionPorts();
        receiver().control.replyHeartbeat(fake::FakeSessionControlPort::HeartbeatMode::Answer, {});
        receiver().directCast.answerHeartbeats(true);
        receiver().startCastPorts(dir_.file("stream.h264"));
        NetworkPorts::current().localAudio = freeUdpPort();

        // The machine's sound: a default output (its tone plays once the session runs), and the
        // virtual output that the application makes at its start.
        addSink("speakers");
        setDefaultSink("speakers");
        virtualOutput_ = makePulseVirtualAudioDevice();
        ASSERT_TRUE(
            virtualOutput_->start("KavoraAudio", "127.0.0.1", NetworkPorts::current().localAudio));

        // The user allows this receiver remote control; the X screen is the one to capture.
        PermissionUtils::setRemoteControlConsentFor(
            PermissionUtils::consentReceiverFor(test::kReceiverAddress, profile.name), true);
        PermissionUtils::setDisplayCapabilities(makeXcbDisplayCapabilities(xvfb_->display()));
        // No desktop bus: the display inhibitor is only asked for and logged.
        qputenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + dir_.file("no-bus")).toUtf8());
        UserDefaults::standard().setString(kKavoraMacClientName, "Test Laptop");

        // The application as it starts, with the inbound stream service of a user's start.
        app_->launch();
    }
    void TearDown() override {
        if (app_) {
            app_->end();
            KavoraGlobal::releaseQueues();
        }
        if (virtualOutput_) virtualOutput_->stop();
        PermissionUtils::setDisplayCapabilities(nullptr);
        qunsetenv("KAVORA_CAPTURE_DISPLAY");
        app_.reset();
        PulseFixture::TearDown();
    }

    test::ReceiverPorts& receiver() { return app_->receiver; }
    fake::FakeMirrorControlPort& mirror() { return receiver().cast->mirror; }
    fake::FakeRemoteControlPort& remote() { return receiver().cast->remote; }
    fake::FakeRtpRecorder& rtp() { return receiver().cast->rtp; }
    fake::FakeMirrorSink& sink() { return receiver().cast->sink; }
    QWidget* shown() const { return app_->currentScreen(); }
    CastController& cast() {
        return static_cast<CastController&>(session_->session().castControl());
    }
    int frames() {
        int n = 0;
        for (const auto& p : sink().packets())
            n += p.type == MIRROR_PACKET_SCREEN_FRAME ? 1 : 0;
        return n;
    }
    QPoint pointer() {
        QString out;
        xvfb_->run("xdotool", {"getmouselocation"}, &out);
        const auto m = QRegularExpression("x:(\\d+) y:(\\d+)").match(out);
        return m.hasMatch() ? QPoint(m.captured(1).toInt(), m.captured(2).toInt()) : QPoint();
    }

    test::TempDir dir_;
    std::unique_ptr<test::XvfbServer> xvfb_;
    std::unique_ptr<VirtualAudioDevice> virtualOutput_;
    std::unique_ptr<test::ApplicationRig> app_;
    ConnectSucceedViewController* session_ = nullptr;
};

}  // namespace

TEST_F(CastEndToEnd, FromTheListToTheReceiverAndBack) {
    // The list shows the receiver; its Connect button connects.
    ShowDeviceViewController* list = app_->waitForList(1);
    ASSERT_TRUE(list);
    app_->clickConnect(list, 0);
    ASSERT_TRUE(session_ = app_->waitForSession());
    ASSERT_TRUE(
        test::waitUntil([&] { return receiver().control.recording().connectionCount() == 1; }));
    ASSERT_TRUE(test::waitUntil([&] { return KavoraGlobal::getCastMode() == 1; }, 10000));

    play({"--format=float32le", "--rate=44100", "--channels=2"}, writeTone(dir_));
    session_->connectSucceed_castButton()->click();  // the Cast button
    ASSERT_TRUE(cast().isMirroring());
    ASSERT_NE(cast().castViewController(), nullptr);
    EXPECT_EQ(shown(), cast().castViewController());
    // A bare X server has no window manager and there is no tray: the window is not minimised,
    // so the casting screen stays reachable.
    ASSERT_TRUE(KavoraGlobal::getOnlyWindow());
    EXPECT_FALSE(KavoraGlobal::getOnlyWindow()->isMinimized());
    EXPECT_TRUE(test::waitUntil([&] { return defaultSink() == "KavoraAudio"; }, 10000));

    // Video, sound and remote control reach the receiver.
    ASSERT_TRUE(test::waitUntil([&] { return frames() >= 10; }, 60000)) << frames() << " frames";
    ASSERT_TRUE(test::waitUntil([&] { return rtp().count() >= 150; }, 60000))
        << rtp().count() << " audio packets";
    ASSERT_TRUE(test::waitUntil([&] { return remote().recording().openConnectionCount() == 1; }));
    remote().sendRecords({{8, 5500}, {9, 5500}});
    EXPECT_TRUE(test::waitUntil([&] { return pointer() == QPoint(640, 360); }, 10000))
        << pointer().x() << "," << pointer().y();
    EXPECT_GE(mirror().countOf("OPTIONS"), 1);

    // The casting screen's Stop: TEARDOWN, the sound goes back, the session screen shows again.
    cast().castViewController()->cast_stopButton()->click();
    EXPECT_EQ(shown(), session_);
    EXPECT_TRUE(test::waitUntil([&] { return mirror().countOf("TEARDOWN") == 1; }, 10000));
    EXPECT_TRUE(test::waitUntil([&] { return defaultSink() == "speakers"; }, 10000));
    EXPECT_TRUE(test::waitUntil([&] { return !sink().connected(); }, 10000));

    // ffprobe reads the stream at the screen's size.
    QString probe;
    ASSERT_EQ(test::runProgram("ffprobe",
                               {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                "stream=width,height", "-of", "csv=p=0", dir_.file("stream.h264")},
                               &probe),
              0)
        << probe.toStdString();
    EXPECT_EQ(probe.trimmed(), "1280,720");

    // ffmpeg decodes the AAC-ELD and hears the tone.
    std::vector<QByteArray> units;
    for (const auto& packet : rtp().packets())
        units.push_back(packet.payload);
    QString error;
    const QByteArray pcm = test::decodeAccessUnits(units, dir_, &error);
    ASSERT_FALSE(pcm.isEmpty()) << error.toStdString();
    std::vector<double> left = test::floatChannel(pcm, 2, 0);
    ASSERT_GT(left.size(), 44100u);
    left.erase(left.begin(), left.begin() + 2048);
    EXPECT_NEAR(test::dominantFrequency(left, 44100), 750, 5);
}

// The moderator's ways to a cast, each ending with the casting screen's Stop: an approved
// request, the waiting room that the receiver's start command ends, an auto-accepted invitation.
TEST_F(CastEndToEnd, TheModeratorsRulesLeadToTheCast) {
    using Values = fake::FakeSessionControlPort::HeartbeatReply;
    auto rules = [&](int castMode) {
        Values values;
        values.castMode = castMode;
        receiver().control.replyHeartbeat(fake::FakeSessionControlPort::HeartbeatMode::Answer,
                                          values);
        return test::waitUntil([&] { return KavoraGlobal::getCastMode() == castMode; }, 10000);
    };
    // Once the picture flows, Stop ends the stream.
    auto stop = [&] {
        if (!test::waitUntil([&] { return sink().connected(); }, 30000)) return false;
        cast().castViewController()->cast_stopButton()->click();
        EXPECT_EQ(shown(), session_);
        return test::waitUntil([&] { return !sink().connected() && !cast().isMirroring(); }, 10000);
    };
    ShowDeviceViewController* list = app_->waitForList(1);
    ASSERT_TRUE(list);
    app_->clickConnect(list, 0);
    ASSERT_TRUE(session_ = app_->waitForSession());

    // castMode 2: Cast asks with requestCast 7; the approval starts the cast.
    ASSERT_TRUE(rules(2));
    receiver().control.answerCastRequests(1);
    session_->connectSucceed_castButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return cast().isMirroring(); }, 10000));
    const QList<QJsonObject> requests = receiver().control.receivedWithKey("requestCast");
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.first().value("requestCast").toInt(), 7);
    EXPECT_EQ(shown(), cast().castViewController());
    ASSERT_TRUE(stop());
    receiver().control.answerCastRequests(std::nullopt);

    // castMode 4: the waiting room, until the receiver's start command casts; no exitWait.
    ASSERT_TRUE(rules(4));
    session_->connectSucceed_castButton()->click();
    ASSERT_TRUE(KavoraGlobal::getIsWaitingRoomState());
    EXPECT_EQ(shown(), cast().castViewController());
    EXPECT_FALSE(cast().castViewController()->cast_waitingRoomTips()->isHidden());
    EXPECT_FALSE(cast().isMirroring());
    receiver().directCast.sendCommand(768);
    ASSERT_TRUE(test::waitUntil([&] { return cast().isMirroring(); }, 10000));
    EXPECT_FALSE(KavoraGlobal::getIsWaitingRoomState());
    EXPECT_TRUE(cast().castViewController()->cast_waitingRoomTips()->isHidden());
    ASSERT_TRUE(stop());
    EXPECT_TRUE(receiver().control.receivedWithKey("exitWait").isEmpty());

    // An invitation with auto-accept "true" is answered and casts at once.
    ASSERT_TRUE(rules(1));
    UserDefaults::standard().setString(kKavoraMacClientAutoAccept, "true");
    receiver().control.inviteCast("Teacher");
    ASSERT_TRUE(test::waitUntil([&] { return cast().isMirroring(); }, 10000));
    const QList<QJsonObject> answers = receiver().control.receivedWithKey("replyCastInvite");
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(answers.first().value("replyCastInvite").toInt(), 1);
    ASSERT_TRUE(stop());
}
