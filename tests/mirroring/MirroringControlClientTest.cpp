// The mirroring control client against the fake receiver on loopback: the requests as they go
// out, the order of a cast (SETUPs, stream, remote control, audio, heartbeat), the status codes of
// every way a connection ends, encoder changes, pause, and what destroying the client stops.
#include <gtest/gtest.h>

#include <QProcess>
#include <algorithm>

#include "core/KavoraGlobal.h"
#include "core/NetworkPorts.h"
#include "core/Timings.h"
#include "core/UserDefaultsKeys.h"
#include "core/settings.h"
#include "fakereceiver/FakeMirrorControlPort.h"
#include "fakereceiver/FakeRemoteControlPort.h"
#include "fakereceiver/FakeRtpRecorder.h"
#include "mirroring/FakeVideoSession.h"
#include "mirroring/KVAudioSession.h"
#include "mirroring/MirrorControlMessages.h"
#include "mirroring/MirroringControlClient.h"
#include "mirroring/RecordingInjector.h"
#include "mirroring/RemoteController.h"
#include "platform/UserDefaults.h"
#include "support/SilentListener.h"
#include "support/TestUtil.h"

using namespace kavora;
using fake::FakeMirrorControlPort;
using fake::FakeRemoteControlPort;

namespace {

// Runs the real client against fake receiver ports on loopback. SetUp binds the ports and
// publishes their numbers in the process-wide settings, which must happen before start() builds
// the client and connects. The video session and the input injector are replaced by recorders that
// write to logs shared with the test, while the remote controller and the audio session are real.
// Status codes collect in the order they are reported, and the tests wait on these records because
// the client works asynchronously.
class MirroringControlClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        // These settings are shared by the whole process, so values left by another test are
        // cleared before new ones are set.
        KavoraGlobal::resetForTesting();
        Timings::reset();
        NetworkPorts::reset();
        // A 50 ms heartbeat lets tests see several ticks quickly. Waits such as spin(200) and
        // spin(300) below are measured against it.
        Timings::current().mirrorHeartbeat = 50;
        QString error;
        // Port 0 lets the system pick a free port, so the real number can be read only after
        // listen() has succeeded.
        ASSERT_TRUE(mirror.listen("127.0.0.1", 0, &error)) << error.toStdString();
        ASSERT_TRUE(remote.listen("127.0.0.1", 0, &error)) << error.toStdString();
        ASSERT_TRUE(rtp.listen("127.0.0.1", 0, &error)) << error.toStdString();
        NetworkPorts::current().mirrorControl = mirror.port();
        NetworkPorts::current().remoteControl = remote.port();
        // The local audio port is left to the system as well; the test that sends sound asks the
        // audio session which one it got.
        NetworkPorts::current().localAudio = 0;
        // The fake names this port in its answer to the audio SETUP, which is how sound ends up at
        // the recorder.
        mirror.setAudioDataPort(rtp.port());
        UserDefaults::standard().setString(QString::fromLatin1(kKavoraMacClientName), "Tester");
        settings::setKeepAspectValue(1);
        device->setMHostIp("127.0.0.1");
    }
    void TearDown() override {
        // The client goes first because its callback writes to statuses, a member declared after
        // client and so destroyed before it. It also must not outlive the port and timing settings
        // it runs with.
        client.reset();
        NetworkPorts::reset();
        Timings::reset();
        KavoraGlobal::resetForTesting();
    }

    // The factories capture the shared logs by value instead of the fixture, so a log can still be
    // read after the client has destroyed the object that wrote to it.
    MirroringControlClient::Environment env() {
        MirroringControlClient::Environment e;
        e.makeVideoSession = [log = video](DevicePtr) {
            return std::make_unique<test::FakeVideoSession>(log);
        };
        e.makeRemoteController = [d = desktop](DevicePtr dev) {
            RemoteController::Environment rc;
            rc.makeInjector = [d] { return std::make_unique<test::RecordingInjector>(d); };
            // With no virtual display the pointer is placed on the main display of the recorded
            // desktop, 1920 by 1080.
            rc.virtualDisplayRect = [] { return QRect(); };
            rc.monotonicMs = [] { return std::int64_t(0); };
            rc.hasConsent = [] { return true; };
            return std::make_unique<RemoteController>(dev, rc);
        };
        // Takes the audio factory of the desktop environment unchanged, so audio tests run a real
        // session with real sockets.
        e.makeAudioSession =
            MirroringControlClient::Environment::forDesktop({}, {}).makeAudioSession;
        return e;
    }
    void start() {
        client = std::make_unique<MirroringControlClient>(device, env());
        // The callback is set before the cast starts, so that the first status cannot be missed.
        client->setMonitorCallback([this](std::int32_t s) { statuses.push_back(s); });
        client->startMrror();
    }
    // Waits for the number of statuses, then compares the whole list, so a wrong code or order
    // fails as well as a timeout. A status that comes after the return goes unnoticed, which is
    // why some tests spin and look again.
    bool waitForStatuses(std::vector<std::int32_t> expected, int ms = 20000) {
        return test::waitUntil([&] { return statuses.size() >= expected.size(); }, ms) &&
               statuses == expected;
    }
    // The count is a lower bound: heartbeats keep coming while a test waits, so an exact match
    // could be missed.
    bool waitForRequests(const QByteArray& method, int count, int ms = 20000) {
        return test::waitUntil([&] { return mirror.countOf(method) >= count; }, ms);
    }
    static QByteArray headOf(const QByteArray& message) {
        return message.left(message.indexOf("\r\n\r\n") + 4);
    }

    FakeMirrorControlPort mirror;
    FakeRemoteControlPort remote;
    fake::FakeRtpRecorder rtp;
    DevicePtr device = std::make_shared<Device>();
    // Outlives the video session, so calls made during its destruction, such as "destroyed", can
    // be checked.
    std::shared_ptr<test::VideoSessionLog> video = std::make_shared<test::VideoSessionLog>();
    std::shared_ptr<test::RecordingInjector::Desktop> desktop =
        std::make_shared<test::RecordingInjector::Desktop>();
    std::unique_ptr<MirroringControlClient> client;
    std::vector<std::int32_t> statuses;
};

}  // namespace

TEST_F(MirroringControlClientTest, TheFirstRequestsByteForByte) {
    start();
    ASSERT_TRUE(waitForRequests("OPTIONS", 1));
    // Sent only after the first heartbeat has arrived, which fixes CSeq 1 to 3 for the two SETUPs
    // and the OPTIONS compared below.
    client->sendScreenChange();
    ASSERT_TRUE(waitForRequests("SET_PARAMETER", 1));
    const QList<QByteArray> messages = mirror.recording().messages();
    ASSERT_GE(messages.size(), 4);
    // The expected bodies come from the message helpers, so this test pins the request lines, the
    // headers and their order, not the contents of the bodies.
    const QByteArray videoBody = mirrorcontrol::videoSetupBody("Tester", false);
    const QByteArray audioBody = mirrorcontrol::audioSetupBody();
    EXPECT_EQ(messages[0],
              "SETUP rtsp://127.0.0.1 RTSP/1.0\r\nCSeq: 1\r\nAspectRatio: 1\r\nContent-Length: " +
                  QByteArray::number(videoBody.size()) +
                  "\r\nUser-Agent: Kavora (Kavora 1.0)\r\n\r\n" + videoBody);
    EXPECT_EQ(messages[1], "SETUP rtsp://127.0.0.1 RTSP/1.0\r\nCSeq: 2\r\nContent-Length: " +
                               QByteArray::number(audioBody.size()) +
                               "\r\nUser-Agent: Kavora (Kavora 1.0)\r\n\r\n" + audioBody);
    EXPECT_EQ(messages[2],
              "OPTIONS rtsp://127.0.0.1 RTSP/1.0\r\nCSeq: 3\r\n"
              "User-Agent: Kavora (Kavora 1.0)\r\n\r\n");
    const auto requests = mirror.requests();
    // Looked up by method, not by index, since further heartbeats may arrive before it.
    const auto setParameter = std::find_if(requests.begin(), requests.end(), [](const auto& r) {
        return r.method == "SET_PARAMETER";
    });
    ASSERT_NE(setParameter, requests.end());
    EXPECT_EQ(setParameter->headers.value("aspectratio"), "1");
    EXPECT_FALSE(setParameter->headers.contains("content-length"));
    // Only the first request and the SET_PARAMETER carry the aspect ratio.
    int withAspect = 0;
    for (const auto& r : requests)
        withAspect += r.headers.contains("aspectratio") ? 1 : 0;
    EXPECT_EQ(withAspect, 2);
    EXPECT_EQ(statuses, std::vector<std::int32_t>{MIRROR_SOCKET_CONNECT_SUCCESS});
}

TEST_F(MirroringControlClientTest, TheExtendedDisplayIsAskedForInTheVideoSetup) {
    for (std::int64_t source : {0, 1}) {
        SCOPED_TRACE(source);
        KavoraGlobal::setCastSourceType(source);
        // Forgets the requests of the previous pass; otherwise first() below would return the old
        // SETUP.
        mirror.recording().clear();
        start();
        ASSERT_TRUE(waitForRequests("SETUP", 1));
        const fake::MirrorControlRequest setup = mirror.requests().first();
        ASSERT_TRUE(setup.isVideoSetup());
        const QVariantMap stream = setup.plist.toMap()["streams"].toList().first().toMap();
        EXPECT_EQ(stream["machine_name"].userType(), QMetaType::QByteArray);  // data, not text
        EXPECT_EQ(stream["machine_name"].toByteArray(), "Tester");
        // The key is left out altogether for source 0, not sent with a zero.
        EXPECT_EQ(stream.contains("extend_screen"), source == 1);
        if (source == 1) {
            EXPECT_EQ(stream["extend_screen"].toInt(), 1);
        }
        client.reset();
        // What the client wrote before it went has all arrived before the next one starts.
        ASSERT_TRUE(test::waitUntil([&] { return mirror.recording().openConnectionCount() == 0; }));
    }
}

TEST_F(MirroringControlClientTest, ACastInOrderThenTeardown) {
    start();
    ASSERT_TRUE(test::waitUntil([&] { return client->audioSession() != nullptr; }, 20000));
    // The stream, remote control and audio follow the SETUP answers, in that order.
    EXPECT_EQ(video->calls, (QStringList{"setMonitorCallback", "startMrror"}));
    ASSERT_TRUE(test::waitUntil([&] { return remote.recording().openConnectionCount() == 1; }));
    const auto requests = mirror.requests();
    ASSERT_GE(requests.size(), 2);
    EXPECT_TRUE(requests[0].isVideoSetup());
    EXPECT_TRUE(requests[1].isAudioSetup());

    // Sound from the device reaches the receiver's data port.
    QProcess sender;
    sender.start("python3",
                 {test::testsSourceDir() + "/mirroring/sine_sender.py", "127.0.0.1",
                  QString::number(client->audioSession()->localAudioPort()), "440", "880", "0.5"});
    ASSERT_TRUE(sender.waitForStarted(10000));
    EXPECT_TRUE(test::waitUntil([&] { return rtp.count() >= 10; }, 20000)) << rtp.count();
    sender.waitForFinished(20000);

    // Heartbeats go on and are answered.
    ASSERT_TRUE(waitForRequests("OPTIONS", 4));
    EXPECT_LE(client->unansweredHeartbeats(), 2);

    // The receiver drives the pointer.
    remote.sendRecords({{8, 5500}, {9, 5500}});
    ASSERT_TRUE(test::waitUntil([&] { return !desktop->events.isEmpty(); }));
    EXPECT_EQ(desktop->events.first(), "move 960,540 drag none");

    client->stopMirror();
    ASSERT_TRUE(waitForRequests("TEARDOWN", 1));
    // A heartbeat may still follow it: look the TEARDOWN up rather than take the last request.
    const auto sent = mirror.requests();
    const auto teardown = std::find_if(sent.begin(), sent.end(),
                                       [](const auto& r) { return r.method == "TEARDOWN"; });
    ASSERT_NE(teardown, sent.end());
    EXPECT_EQ(teardown->streamType(), 110);
    ASSERT_TRUE(test::waitUntil([&] { return !client->isBusy(); }));
    EXPECT_TRUE(test::waitUntil([&] { return mirror.recording().openConnectionCount() == 0; }));
    EXPECT_TRUE(test::waitUntil([&] { return remote.recording().openConnectionCount() == 0; }));
    EXPECT_TRUE(video->calls.contains("stopMirror"));
    EXPECT_EQ(statuses, std::vector<std::int32_t>{MIRROR_SOCKET_CONNECT_SUCCESS});
}

TEST_F(MirroringControlClientTest, UnansweredHeartbeatsEndTheCastOnTheSixthTick) {
    // The SETUPs are still answered, so the cast starts normally and only the heartbeats go
    // unanswered.
    mirror.setAnswerOptions(false);
    start();
    ASSERT_TRUE(
        waitForStatuses({MIRROR_SOCKET_CONNECT_SUCCESS, MIRROR_SOCKET_CLOSE_BY_HEARTBEAT_TIMEOUT,
                         MIRROR_SOCKET_CONNECT_FAILED}))
        << ::testing::PrintToString(statuses);
    EXPECT_FALSE(client->isBusy());
    // The immediate heartbeat and five timer ticks; the sixth tick reports.
    test::spin(200);
    // At 50 ms a tick, the 200 ms spin covers about four more intervals, so a timer still running
    // would have sent a seventh request by now.
    EXPECT_EQ(mirror.countOf("OPTIONS"), 6);
    EXPECT_TRUE(video->calls.contains("stopMirror"));
}

TEST_F(MirroringControlClientTest, TheReceiverClosingGivesFailedThenServerExit) {
    // The connection drops at the first heartbeat, when both SETUPs are done and video and remote
    // control are already running, so these have to be shut down too.
    mirror.setCloseOn("OPTIONS");
    start();
    ASSERT_TRUE(waitForStatuses({MIRROR_SOCKET_CONNECT_SUCCESS, MIRROR_SOCKET_CONNECT_FAILED,
                                 MIRROR_SOCKET_CLOSE_BY_SERVEREXIT}))
        << ::testing::PrintToString(statuses);
    EXPECT_FALSE(client->isBusy());
    EXPECT_TRUE(video->calls.contains("stopMirror"));
    EXPECT_TRUE(test::waitUntil([&] { return remote.recording().openConnectionCount() == 0; }));
}

TEST_F(MirroringControlClientTest, ARefusedConnectionFails) {
    // SetUp has already published the port, so the client connects to a number where nothing
    // listens any more. The connection never comes up, so no success status precedes the failure.
    mirror.stop();
    start();
    ASSERT_TRUE(waitForStatuses({MIRROR_SOCKET_CONNECT_FAILED}))
        << ::testing::PrintToString(statuses);
    EXPECT_FALSE(client->isBusy());
}

// Unlike a refused connection, a timeout reports its own code and leaves isBusy() true until the
// client is dropped.
TEST_F(MirroringControlClientTest, AConnectTimeoutKeepsTheClientBusy) {
    test::SilentListener listener;
    ASSERT_NE(listener.port(), 0);
    NetworkPorts::current().mirrorControl = listener.port();
    Timings::current().mirrorConnectTimeout = 300;
    start();
    EXPECT_TRUE(waitForStatuses({MIRROR_SOCKET_CLOSE_BY_TIMEOUT}))
        << ::testing::PrintToString(statuses);
    EXPECT_TRUE(client->isBusy());
    // Dropped while the listener still exists; the listener is a local and would otherwise be gone
    // before TearDown drops the client.
    client.reset();
}

TEST_F(MirroringControlClientTest, AnUnansweredSetupEndsTheCast) {
    // Shortened so the test need not wait for the normal limit. The TCP connection itself
    // succeeds, hence the success status before the failure.
    Timings::current().mirrorSetupTimeout = 300;
    mirror.setAnswerSetups(false);
    start();
    ASSERT_TRUE(waitForStatuses({MIRROR_SOCKET_CONNECT_SUCCESS, MIRROR_SOCKET_CONNECT_FAILED}))
        << ::testing::PrintToString(statuses);
    EXPECT_EQ(mirror.countOf("OPTIONS"), 0);
    EXPECT_EQ(client->audioSession(), nullptr);
    EXPECT_FALSE(video->calls.contains("startMrror"));
}

TEST_F(MirroringControlClientTest, SplitAndMergedAnswersMatchTheirRequests) {
    // Turns off the fake's own answers, so the test decides where each answer is cut or joined.
    mirror.script().setSilent(true);
    start();
    ASSERT_TRUE(waitForRequests("SETUP", 1));
    // The video SETUP's answer in two pieces: no second request is answered by its tail.
    const QByteArray videoAnswer = FakeMirrorControlPort::answer(1);
    // Ten bytes do not even complete the status line. The client has to keep them and do nothing
    // until the rest arrives.
    mirror.sendToAll(videoAnswer.left(10));
    test::spin(100);
    EXPECT_FALSE(video->calls.contains("startMrror"));
    mirror.sendToAll(videoAnswer.mid(10));
    // The audio SETUP goes out only once the video answer is complete, so its arrival shows that
    // the two pieces were joined.
    ASSERT_TRUE(waitForRequests("SETUP", 2));
    EXPECT_TRUE(video->calls.contains("startMrror"));
    // The audio SETUP's answer (with its body) and an OPTIONS answer in one read.
    mirror.sendToAll(
        FakeMirrorControlPort::answer(2, FakeMirrorControlPort::audioSetupAnswerBody(rtp.port())) +
        FakeMirrorControlPort::answer(3));
    ASSERT_TRUE(test::waitUntil([&] { return client->audioSession() != nullptr; }));
    // A second heartbeat shows that the merged read did not stall or end the cast.
    EXPECT_TRUE(waitForRequests("OPTIONS", 2));
    EXPECT_EQ(statuses, std::vector<std::int32_t>{MIRROR_SOCKET_CONNECT_SUCCESS});
}

TEST_F(MirroringControlClientTest, AnswersAreMatchedByTheirCSeq) {
    mirror.script().setSilent(true);
    start();
    ASSERT_TRUE(waitForRequests("SETUP", 1));
    // Unsolicited answers: a CSeq that no request has, and one that is no number.
    mirror.sendToAll(FakeMirrorControlPort::answer(9) + "RTSP/1.0 200 OK\r\nCSeq: one\r\n\r\n");
    test::spin(100);
    EXPECT_FALSE(video->calls.contains("startMrror"));
    EXPECT_EQ(mirror.countOf("SETUP"), 1);
    // The right one; then the audio SETUP's answer comes with the video SETUP's CSeq again,
    // which nothing waits for any more.
    mirror.sendToAll(FakeMirrorControlPort::answer(1));
    ASSERT_TRUE(waitForRequests("SETUP", 2));
    EXPECT_TRUE(video->calls.contains("startMrror"));
    mirror.sendToAll(
        FakeMirrorControlPort::answer(1, FakeMirrorControlPort::audioSetupAnswerBody(rtp.port())));
    test::spin(100);
    EXPECT_EQ(client->audioSession(), nullptr);
    EXPECT_EQ(mirror.countOf("OPTIONS"), 0);
    // An answer without a CSeq still goes by position.
    const QByteArray body = FakeMirrorControlPort::audioSetupAnswerBody(rtp.port());
    mirror.sendToAll("RTSP/1.0 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) +
                     "\r\n\r\n" + body);
    ASSERT_TRUE(test::waitUntil([&] { return client->audioSession() != nullptr; }));
    EXPECT_TRUE(waitForRequests("OPTIONS", 1));
}

TEST_F(MirroringControlClientTest, AudioStartsOnlyOnAPortInRange) {
    // Valid ports are 1 to 65535: 0 and 65536 lie just outside each end, and -1 would become a
    // valid-looking 65535 if cut to 16 bits unchecked.
    for (qint64 port : {0LL, 65536LL, -1LL}) {
        SCOPED_TRACE(port);
        mirror.setAudioDataPort(port);
        mirror.recording().clear();
        start();
        ASSERT_TRUE(waitForRequests("OPTIONS", 1));  // the heartbeat starts all the same
        // Checked after a heartbeat has arrived; straight after start() there is no audio session
        // yet, and the check would prove nothing.
        EXPECT_EQ(client->audioSession(), nullptr);
        client.reset();
    }
}

TEST_F(MirroringControlClientTest, AnAudioAnswerWithANulInItsTextStartsNoAudio) {
    mirror.setAudioSetupBody(
        FakeMirrorControlPort::audioSetupAnswerXml(QByteArray("<string>70\0"
                                                              "11</string>",
                                                              22)));
    start();
    ASSERT_TRUE(waitForRequests("OPTIONS", 1));  // the cast goes on without its sound
    EXPECT_EQ(client->audioSession(), nullptr);
}

TEST_F(MirroringControlClientTest, HeartbeatAnswersCarryEncoderChangesToTheVideoSession) {
    mirror.setOptionsBody(R"({"casting_win_width":1280,"casting_win_height":720,)"
                          R"("Framerate":-5,"feature":1})");
    start();
    ASSERT_TRUE(test::waitUntil([&] { return !video->encoderChanges.isEmpty(); }));
    // The frame rate of -5 is replaced by 20 and the absent bit rate becomes 0. The two leading
    // fields hold 0 and are not empty, so this differs from a request made with sizeChange().
    EXPECT_EQ(video->encoderChanges.first(),
              (EncoderRequest{0, 0, EncoderRequest::Size{1280, 720, 20, 0}}));
}

TEST_F(MirroringControlClientTest, PauseReachesVideoAndAudio) {
    start();
    ASSERT_TRUE(test::waitUntil([&] { return client->audioSession() != nullptr; }));
    client->setMirrorPause(true);
    // Read without a wait: the pause takes effect within the call, for the client and its audio
    // session alike.
    EXPECT_TRUE(client->getPauseMark());
    EXPECT_TRUE(client->audioSession()->pauseCast());
    client->setMirrorPause(false);
    EXPECT_FALSE(client->getPauseMark());
    EXPECT_FALSE(client->audioSession()->pauseCast());
}

TEST_F(MirroringControlClientTest, DestroyingTheClientStopsEverything) {
    start();
    ASSERT_TRUE(test::waitUntil([&] { return client->audioSession() != nullptr; }));
    ASSERT_TRUE(test::waitUntil([&] { return remote.recording().openConnectionCount() == 1; }));
    // Taken before the client goes, as the base for the check that no more heartbeats follow.
    const int heartbeats = mirror.countOf("OPTIONS");
    client.reset();
    EXPECT_TRUE(video->calls.contains("stopMirror"));
    EXPECT_TRUE(video->calls.contains("destroyed"));
    EXPECT_TRUE(test::waitUntil([&] { return mirror.recording().openConnectionCount() == 0; }));
    EXPECT_TRUE(test::waitUntil([&] { return remote.recording().openConnectionCount() == 0; }));
    test::spin(300);
    // One more is allowed for a heartbeat sent between the count and the reset. A live timer would
    // add about six in 300 ms.
    EXPECT_LE(mirror.countOf("OPTIONS"), heartbeats + 1);  // the timer stopped
    // Destruction is silent: the owner that drops the client gets no closing status.
    EXPECT_EQ(statuses, std::vector<std::int32_t>{MIRROR_SOCKET_CONNECT_SUCCESS});
}

TEST_F(MirroringControlClientTest, AStopThenDropStillSendsTheTeardown) {
    start();
    ASSERT_TRUE(waitForRequests("OPTIONS", 1));
    client->stopMirror();
    // No wait comes between the stop and the drop, so the TEARDOWN has to get out even though the
    // client is destroyed at once.
    client.reset();  // what the session screen does
    EXPECT_TRUE(waitForRequests("TEARDOWN", 1));
}

TEST_F(MirroringControlClientTest, CSeqWrapsToZero) {
    client = std::make_unique<MirroringControlClient>(device, env());
    // The counter is raised before it is used: a new client sends 1 first, and 65535 + 1 wraps to
    // 0 in 16 bits. It has to be set before the first SETUP, so the test does not use start().
    client->setMSeq(65535);
    client->startMrror();
    ASSERT_TRUE(waitForRequests("SETUP", 1));
    EXPECT_EQ(mirror.requests().first().cseq, 0);
}

TEST_F(MirroringControlClientTest, AStatusBlockThatDropsTheClientIsSafe) {
    mirror.setCloseOn("OPTIONS");
    client = std::make_unique<MirroringControlClient>(device, env());
    client->setMonitorCallback([this](std::int32_t s) {
        statuses.push_back(s);
        // Destroys the client from inside its own callback, while its code is still on the stack.
        // After the callback returns, the client must not touch its members. The status is stored
        // first, so the callback uses nothing it captured once the client is gone.
        if (s == MIRROR_SOCKET_CONNECT_FAILED) client.reset();  // as a recast does
    });
    client->startMrror();
    ASSERT_TRUE(test::waitUntil([&] { return client == nullptr; }, 20000));
    // Leaves time for a late status to show. The server-exit code that follows a failure when the
    // client stays alive must not arrive here.
    test::spin(100);
    EXPECT_EQ(statuses, (std::vector<std::int32_t>{MIRROR_SOCKET_CONNECT_SUCCESS,
                                                   MIRROR_SOCKET_CONNECT_FAILED}));
}
