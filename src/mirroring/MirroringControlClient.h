#pragma once
// The mirroring control client of one cast (RTSPClient): the control connection to the
// receiver's port 51040, its requests in order (video SETUP, audio SETUP, then an OPTIONS
// heartbeat every second), the parts a cast is made of (the video session, remote control, the
// audio sender on the data port the receiver names), encoder changes from the heartbeat answers,
// TEARDOWN, SET_PARAMETER for the aspect ratio and the status codes.
//
// Answers are framed (RtspAnswerReader) and matched to the requests in the order these were
// sent. A SETUP left unanswered for the time-out ends the connection (-1, as any loss). Everything
// runs on the main thread; destroying the client stops all it started, and a TEARDOWN it wrote
// still goes out.
#include <QString>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>

#include "core/Device.h"
#include "mirroring/RTSPClient.h"
#include "mirroring/RemoteController.h"
#include "mirroring/RtspAnswerReader.h"
#include "mirroring/VideoSessionEnvironment.h"
#include "platform/AsyncSocket.h"

namespace kavora {

class KVAudioSession;
class MirrorVideoSession;

class MirroringControlClient final : public RTSPClient, private AsyncSocketDelegate {
public:
    // Request tags; each answer is handled by the tag of its request.
    enum Tag : long {
        kSetupVideo = 1,
        kSetupAudio = 2,
        kOptions = 3,
        kTeardown = 4,
        kSetParameter = 5,
    };

    // The parts of a cast, replaceable in tests; a missing part is not run.
    struct Environment {
        std::function<std::unique_ptr<MirrorVideoSession>(DevicePtr)> makeVideoSession;
        std::function<std::unique_ptr<RemoteController>(DevicePtr)> makeRemoteController;
        std::function<std::unique_ptr<KVAudioSession>(DevicePtr, std::int64_t)> makeAudioSession;
        // The real parts over this desktop: the video session, remote control and the audio
        // sender.
        static Environment forDesktop(VideoSessionEnvironment video,
                                      RemoteController::Environment remote);
    };

    MirroringControlClient(DevicePtr device, Environment env);
    ~MirroringControlClient() override;

    void setMonitorCallback(MonitorCallback callback) override;
    void startMrror() override;
    void stopMirror() override;
    bool isBusy() const override { return rtspSocket_ != nullptr; }
    void setMirrorPause(bool pause) override;
    bool getPauseMark() const override;
    void sendScreenChange() override;

    // What the client runs (tests).
    MirrorVideoSession* videoSession() const { return mVideoSession_.get(); }
    RemoteController* remoteController() const { return mRemoteController_.get(); }
    KVAudioSession* audioSession() const { return mAudioSession_.get(); }
    std::int64_t unansweredHeartbeats() const { return timeout_; }
    std::uint16_t mSeq() const { return mSeq_; }
    void setMSeq(std::uint16_t seq) { mSeq_ = seq; }

private:
    void socketDidConnectToHost(AsyncSocket* sock, const QString& host, quint16 port) override;
    void socketDidReadData(AsyncSocket* sock, const QByteArray& data, long tag) override;
    void socketDidDisconnect(AsyncSocket* sock, const std::optional<SocketError>& error) override;

    void sendRtspComand(const QString& method, const QByteArray& body, Tag tag);
    // The tag of the request that an answer belongs to; none (logged) when it belongs to none.
    std::optional<long> takeAwaited(const RtspAnswerReader::Answer& answer);
    void setupVideo();
    void setupAudio();
    void optinos();
    void teardown();
    void startTimer();
    void stopTimer();
    void handleAnswer(long tag, const RtspAnswerReader::Answer& answer);
    void checkChangeEncoderAttribute(const RtspAnswerReader::Answer& answer);
    void startAudio(const RtspAnswerReader::Answer& answer);
    void onSetupTimeout();
    // Calls the status block; false when the block destroyed this client.
    bool report(std::int32_t status);

    DevicePtr mDevice_;
    Environment env_;
    bool sendPara_ = true;
    std::uint16_t mSeq_ = 0;
    MonitorCallback monitorblock_;
    std::shared_ptr<AsyncSocket> rtspSocket_;
    bool stopRequested_ = false;
    std::unique_ptr<MirrorVideoSession> mVideoSession_;
    std::unique_ptr<RemoteController> mRemoteController_;
    std::unique_ptr<KVAudioSession> mAudioSession_;
    QTimer timer_;
    QTimer setupTimer_;
    std::int64_t timeout_ = 0;
    RtspAnswerReader reader_;
    struct Awaited {
        long tag;
        std::uint16_t cseq;
    };
    // Requests sent and not yet answered, oldest first. An answer with a CSeq is the answer of
    // the request with that number (those before it went unanswered); one without is the
    // oldest's.
    std::deque<Awaited> awaitingAnswer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kavora
