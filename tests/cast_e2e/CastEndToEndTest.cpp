// The whole cast against the fake receiver on loopback: a private X screen is the captured
// desktop, the private sound server plays a tone, and the Cast button starts everything for real
// (mirroring control client, X11 capture and encoder, AAC-ELD sender over the virtual output,
// remote control through XTest). ffprobe and ffmpeg decode what the receiver got; xdotool tells
// where its records put the pointer. Stop sends TEARDOWN and gives the sound back.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QUdpSocket>
#include <cmath>

#include "core/KavoraGlobal.h"
#include "core/NetworkPorts.h"
#include "core/Timings.h"
#include "fakereceiver/FakeMirrorControlPort.h"
#include "fakereceiver/FakeMirrorSink.h"
#include "fakereceiver/FakeRemoteControlPort.h"
#include "fakereceiver/FakeRtpRecorder.h"
#include "mirroring/AacMatroska.h"
#include "mirroring/AudioTestUtil.h"
#include "mirroring/pulse/PulseFixture.h"
#include "platform/DisplayCapabilities.h"
#include "platform/VirtualAudioDevice.h"
#include "session/CastControl.h"
#include "session/CastFakes.h"
#include "streamserver/mirror_packet_header.h"
#include "support/XvfbServer.h"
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

        QString error;
        ASSERT_TRUE(mirror_.listen("127.0.0.1", 0, &error)) << error.toStdString();
        ASSERT_TRUE(remote_.listen("127.0.0.1", 0, &error)) << error.toStdString();
        ASSERT_TRUE(rtp_.listen("127.0.0.1", 0, &error)) << error.toStdString();
        fake::FakeMirrorSink::Options sinkOptions;
        sinkOptions.h264Path = dir_.file("stream.h264");
        ASSERT_TRUE(sink_.listen(sinkOptions, &error)) << error.toStdString();
        mirror_.setAudioDataPort(rtp_.port());
        NetworkPorts& ports = NetworkPorts::current();
        ports.mirrorControl = mirror_.port();
        ports.mirrorStream = sink_.port();
        ports.remoteControl = remote_.port();
        ports.localAudio = freeUdpPort();

        // The machine's sound: a default output playing a tone, and the virtual output.
        addSink("speakers");
        setDefaultSink("speakers");
        virtualOutput_ = makePulseVirtualAudioDevice();
        ASSERT_TRUE(virtualOutput_->start("KavoraAudio", "127.0.0.1", ports.localAudio));
        play({"--format=float32le", "--rate=44100", "--channels=2"}, writeTone(dir_));

        // The user allows remote control; the X screen is the one to capture.
        PermissionUtils::setRemoteControlConsent(true);
        PermissionUtils::setDisplayCapabilities(makeXcbDisplayCapabilities(xvfb_->display()));
        auto device = std::make_shared<Device>();
        device->setMHostIp("127.0.0.1");
        device->setMDevicename("Fake receiver");
        KavoraGlobal::setChoseDevice(device);
        KavoraGlobal::setIsConnecting(true);
    }
    void TearDown() override {
        control_.reset();
        test::spin(50);
        if (virtualOutput_) virtualOutput_->stop();
        PermissionUtils::setDisplayCapabilities(nullptr);
        qunsetenv("KAVORA_CAPTURE_DISPLAY");
        NetworkPorts::reset();
        KavoraGlobal::resetForTesting();
        PulseFixture::TearDown();
    }

    CastControl::Environment env() {
        CastControl::Environment e = CastControl::Environment::standard();
        e.keepDisplayAwake = [](QString*) { return std::make_shared<int>(0); };  // no desktop bus
        return e;
    }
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
    fake::FakeMirrorControlPort mirror_;
    fake::FakeRemoteControlPort remote_;
    fake::FakeRtpRecorder rtp_;
    fake::FakeMirrorSink sink_;
    std::unique_ptr<VirtualAudioDevice> virtualOutput_;
    test::FakeCastScreen screen_;
    std::unique_ptr<CastControl> control_;
};

}  // namespace

TEST_F(CastEndToEnd, CastButtonToReceiverAndBack) {
    control_ = std::make_unique<CastControl>(screen_, env());
    ASSERT_TRUE(control_->screenRecordingJudgePack());
    control_->castButtonClickOperator();  // the Cast button
    ASSERT_TRUE(control_->isMirroring());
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

    // Stop: TEARDOWN, and the sound goes back to where it was.
    control_->castButtonClickOperator();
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
