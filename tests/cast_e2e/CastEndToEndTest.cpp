// The main road against the fake receiver on loopback: the application as it starts for a user
// lists the receiver, its row's Connect button connects through the handshake, and the session
// screen's Cast button starts everything for real (cast control, the mirroring control client,
// X11 capture and encoder, the AAC-ELD sender over the virtual output, remote control through
// XTest). A private X screen is the captured desktop, the private sound server plays a tone.
// ffprobe and ffmpeg decode what the receiver got; xdotool tells where its records put the
// pointer. The casting screen's Stop sends TEARDOWN and gives the sound back.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QUdpSocket>
#include <cmath>

#include "app/AppDelegate.h"
#include "app/MainWindow.h"
#include "core/KavoraGlobal.h"
#include "core/KavoraGlobalSockets.h"
#include "core/NetworkPorts.h"
#include "core/ReceiverDatabase.h"
#include "core/Timings.h"
#include "core/UserDefaultsKeys.h"
#include "discovery/DeviceTableCells.h"
#include "discovery/DeviceTableView.h"
#include "discovery/ShowDeviceViewController.h"
#include "fakereceiver/FakeCommandPort.h"
#include "fakereceiver/FakeDirectCastPort.h"
#include "fakereceiver/FakeDiscoveryResponder.h"
#include "fakereceiver/FakeHandshakeReplies.h"
#include "fakereceiver/FakeMirrorControlPort.h"
#include "fakereceiver/FakeMirrorSink.h"
#include "fakereceiver/FakeRemoteControlPort.h"
#include "fakereceiver/FakeRtpRecorder.h"
#include "fakereceiver/FakeSessionControlPort.h"
#include "mirroring/AacMatroska.h"
#include "mirroring/AudioTestUtil.h"
#include "mirroring/pulse/PulseFixture.h"
#include "platform/DisplayCapabilities.h"
#include "platform/UserDefaults.h"
#include "platform/VirtualAudioDevice.h"
#include "session/CastController.h"
#include "session/ConnectSucceedViewController.h"
#include "streamserver/mirror_packet_header.h"
#include "support/XvfbServer.h"
#include "widgets/FlatButton.h"
#include "widgets/PermissionUtils.h"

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
        KavoraGlobal::resetForTesting();
        NetworkPorts::reset();
        Timings::reset();

        // The receiver at 127.0.0.2: it answers discovery as a full receiver with the
        // session-control channel (feature bit 20), the handshake without a password, both
        // channels' heartbeats (cast mode 1: casting needs no moderator) and takes the cast.
        const QString address = QStringLiteral("127.0.0.2");
        QString error;
        fake::FakeDiscoveryResponder::Script script;
        script.name = "Meeting Room";
        script.features = "100100";
        discovery_.setScript(script);
        ASSERT_TRUE(discovery_.listen(address, 0, &error)) << error.toStdString();
        fake::HandshakeProfile profile;
        profile.name = script.name;
        profile.feature = script.features;
        fake::addHandshakeReplies(command_.script(), profile);
        ASSERT_TRUE(command_.listen(address, 0, &error)) << error.toStdString();
        ASSERT_TRUE(control_.listen(address, 0, &error)) << error.toStdString();
        ASSERT_TRUE(directCast_.listen(address, 0, &error)) << error.toStdString();
        control_.replyHeartbeat(fake::FakeSessionControlPort::HeartbeatMode::Answer, {});
        directCast_.answerHeartbeats(true);
        ASSERT_TRUE(mirror_.listen(address, 0, &error)) << error.toStdString();
        ASSERT_TRUE(remote_.listen(address, 0, &error)) << error.toStdString();
        ASSERT_TRUE(rtp_.listen(address, 0, &error)) << error.toStdString();
        fake::FakeMirrorSink::Options sinkOptions;
        sinkOptions.address = address;
        sinkOptions.h264Path = dir_.file("stream.h264");
        ASSERT_TRUE(sink_.listen(sinkOptions, &error)) << error.toStdString();
        mirror_.setAudioDataPort(rtp_.port());
        NetworkPorts& ports = NetworkPorts::current();
        ports.discoveryBind = 0;
        ports.discoveryDestination = QStringLiteral("%1:%2").arg(address).arg(discovery_.port());
        ports.command = command_.port();
        ports.sessionControl = control_.port();
        ports.directCast = directCast_.port();
        ports.mirrorControl = mirror_.port();
        ports.mirrorStream = sink_.port();
        ports.remoteControl = remote_.port();
        ports.localAudio = freeUdpPort();
        Timings::current().discoveryInterval = 200;
        Timings::current().sessionHeartbeat = 100;
        Timings::current().directCastHeartbeat = 100;

        // The machine's sound: a default output (its tone plays once the session runs), and the
        // virtual output that the application makes at its start.
        addSink("speakers");
        setDefaultSink("speakers");
        virtualOutput_ = makePulseVirtualAudioDevice();
        ASSERT_TRUE(virtualOutput_->start("KavoraAudio", "127.0.0.1", ports.localAudio));

        // The user allows remote control; the X screen is the one to capture.
        PermissionUtils::setRemoteControlConsent(true);
        PermissionUtils::setDisplayCapabilities(makeXcbDisplayCapabilities(xvfb_->display()));
        // No desktop bus: the display inhibitor is only asked for and logged.
        qputenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + dir_.file("no-bus")).toUtf8());
        UserDefaults::standard().setString(kKavoraMacClientName, "Test Laptop");

        // The application as it starts, without the machine-wide pieces: no instance lock, no
        // idle inhibitor, and its start leaves the sound server's default output alone.
        StartupServices services = StartupServices::defaults();
        services.acquireInstanceLock = [] { return true; };
        services.beginActivity = [] { return std::unique_ptr<IdleInhibitor>(); };
        services.setDefaultAudioOutput = [](const QString&) {};
        delegate_ = std::make_unique<AppDelegate>(std::move(services));
        ASSERT_TRUE(delegate_->applicationWillFinishLaunching());
        delegate_->applicationDidFinishLaunching();
    }
    void TearDown() override {
        if (delegate_) {
            delegate_->applicationWillTerminate();
            delegate_.reset();
        }
        KavoraGlobal::releaseSockets();
        for (fake::FakeTcpPort* port :
             std::initializer_list<fake::FakeTcpPort*>{&control_, &directCast_, &command_})
            test::waitUntil([port] { return port->recording().openConnectionCount() == 0; });
        test::spin(50);
        KavoraGlobal::releaseQueues();
        ReceiverDatabase::setDefaultDatabase(nullptr);
        if (virtualOutput_) virtualOutput_->stop();
        PermissionUtils::setDisplayCapabilities(nullptr);
        qunsetenv("KAVORA_CAPTURE_DISPLAY");
        NetworkPorts::reset();
        Timings::reset();
        KavoraGlobal::resetForTesting();
        PulseFixture::TearDown();
    }

    QWidget* shown() const { return delegate_->window()->currentScreen(); }
    ConnectSucceedViewController* session() const {
        return qobject_cast<ConnectSucceedViewController*>(shown());
    }
    CastController& cast() { return static_cast<CastController&>(session_->castControl()); }
    int frames() const {
        int n = 0;
        for (const auto& p : sink_.packets())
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
    fake::FakeDiscoveryResponder discovery_;
    fake::FakeCommandPort command_;
    fake::FakeSessionControlPort control_;
    fake::FakeDirectCastPort directCast_;
    fake::FakeMirrorControlPort mirror_;
    fake::FakeRemoteControlPort remote_;
    fake::FakeRtpRecorder rtp_;
    fake::FakeMirrorSink sink_;
    std::unique_ptr<VirtualAudioDevice> virtualOutput_;
    std::unique_ptr<AppDelegate> delegate_;
    ConnectSucceedViewController* session_ = nullptr;
};

}  // namespace

TEST_F(CastEndToEnd, FromTheListToTheReceiverAndBack) {
    // The list shows the receiver; its Connect button connects.
    ShowDeviceViewController* list = nullptr;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            list = qobject_cast<ShowDeviceViewController*>(shown());
            return list && list->deviceList().deviceListArray().size() == 1;
        },
        20000));
    auto* cell = dynamic_cast<ConnectCellView*>(list->showDevice_listTableView()->cellAt(0, 2));
    ASSERT_TRUE(cell);
    cell->connectButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return (session_ = session()) != nullptr; }, 20000));
    ASSERT_TRUE(test::waitUntil([&] { return control_.recording().connectionCount() == 1; }));
    ASSERT_TRUE(test::waitUntil([&] { return KavoraGlobal::getCastMode() == 1; }, 10000));

    play({"--format=float32le", "--rate=44100", "--channels=2"}, writeTone(dir_));
    session_->connectSucceed_castButton()->click();  // the Cast button
    ASSERT_TRUE(cast().isMirroring());
    ASSERT_NE(cast().castViewController(), nullptr);
    EXPECT_EQ(shown(), cast().castViewController());
    EXPECT_TRUE(test::waitUntil([&] { return defaultSink() == "KavoraAudio"; }, 10000));

    // Video, sound and remote control reach the receiver.
    ASSERT_TRUE(test::waitUntil([&] { return frames() >= 10; }, 60000)) << frames() << " frames";
    ASSERT_TRUE(test::waitUntil([&] { return rtp_.count() >= 150; }, 60000))
        << rtp_.count() << " audio packets";
    ASSERT_TRUE(test::waitUntil([&] { return remote_.recording().openConnectionCount() == 1; }));
    remote_.sendRecords({{8, 5500}, {9, 5500}});
    EXPECT_TRUE(test::waitUntil([&] { return pointer() == QPoint(640, 360); }, 10000))
        << pointer().x() << "," << pointer().y();
    EXPECT_GE(mirror_.countOf("OPTIONS"), 1);

    // The casting screen's Stop: TEARDOWN, the sound goes back, the session screen shows again.
    cast().castViewController()->stopButton()->click();
    EXPECT_EQ(shown(), session_);
    EXPECT_TRUE(test::waitUntil([&] { return mirror_.countOf("TEARDOWN") == 1; }, 10000));
    EXPECT_TRUE(test::waitUntil([&] { return defaultSink() == "speakers"; }, 10000));
    EXPECT_TRUE(test::waitUntil([&] { return !sink_.connected(); }, 10000));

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
    for (const auto& packet : rtp_.packets())
        units.push_back(packet.payload);
    QString error;
    const QByteArray pcm = test::decodeAccessUnits(units, dir_, &error);
    ASSERT_FALSE(pcm.isEmpty()) << error.toStdString();
    std::vector<double> left = test::floatChannel(pcm, 2, 0);
    ASSERT_GT(left.size(), 44100u);
    left.erase(left.begin(), left.begin() + 2048);
    EXPECT_NEAR(test::dominantFrequency(left, 44100), 750, 5);
}
