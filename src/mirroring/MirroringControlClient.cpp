#include "mirroring/MirroringControlClient.h"

#include <QStringDecoder>
#include <algorithm>

#include "core/InputLimits.h"
#include "core/KavoraGlobal.h"
#include "core/KavoraGlobalSockets.h"
#include "core/Logger.h"
#include "core/NetworkPorts.h"
#include "core/SenderName.h"
#include "core/Timings.h"
#include "core/settings.h"
#include "mirroring/EncoderSettings.h"
#include "mirroring/KVAudioSession.h"
#include "mirroring/MirrorControlMessages.h"
#include "mirroring/MirrorVideoSession.h"
#include "mirroring/RemoteController.h"

namespace kavora {

MirroringControlClient::Environment MirroringControlClient::Environment::forDesktop(
    VideoSessionEnvironment video, RemoteController::Environment remote) {
    Environment env;
    // The environment is kept in the closure and copied for each session, so the factory can be
    // called more than once.
    env.makeVideoSession = [video = std::move(video)](DevicePtr device) {
        return makeMirrorVideoSession(std::move(device), video);
    };
    env.makeRemoteController = [remote = std::move(remote)](DevicePtr device) {
        return std::make_unique<RemoteController>(std::move(device), remote);
    };
    env.makeAudioSession = [](DevicePtr device, std::int64_t port) {
        return std::make_unique<KVAudioSession>(device, port);
    };
    return env;
}

MirroringControlClient::MirroringControlClient(DevicePtr device, Environment env)
    : mDevice_(std::move(device)), env_(std::move(env)) {
    rtspSocket_ = std::make_shared<AsyncSocket>(static_cast<AsyncSocketDelegate*>(this));
    rtspSocket_->setOptions(KavoraGlobal::receiverSocketOptions(
        "mirroring control", InputLimits::current().mirrorControlUnreadBytes));
    if (env_.makeVideoSession) mVideoSession_ = env_.makeVideoSession(mDevice_);
    if (env_.makeRemoteController) mRemoteController_ = env_.makeRemoteController(mDevice_);

    timer_.setTimerType(Qt::CoarseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] { optinos(); });
    setupTimer_.setSingleShot(true);
    QObject::connect(&setupTimer_, &QTimer::timeout, [this] { onSetupTimeout(); });
}

// Marks the client dead first, so a late video status does nothing, then stops the timers and
// parts before the socket goes.
MirroringControlClient::~MirroringControlClient() {
    *alive_ = false;
    stopTimer();
    setupTimer_.stop();
    if (mRemoteController_) mRemoteController_->stopController();
    if (mAudioSession_) mAudioSession_->stop();
    if (mVideoSession_) mVideoSession_->stopMirror();
    if (rtspSocket_) {
        // The socket may outlive this object, so it must lose its pointer to the delegate first.
        rtspSocket_->setDelegate(nullptr);
        // After a requested stop the TEARDOWN may still be in the write queue. The socket is then
        // handed over to linger for a while; in other cases it is closed at once.
        if (stopRequested_ && rtspSocket_->isConnected())
            AsyncSocket::retire(std::move(rtspSocket_),
                                int(Timings::current().retiredSocketLinger));
        else
            rtspSocket_->disconnect();
    }
}

void MirroringControlClient::setMonitorCallback(MonitorCallback callback) {
    monitorblock_ = std::move(callback);
}

// Returns true when no callback is set. The flag is held in a local copy because alive_ itself is
// gone if the callback destroys the client.
bool MirroringControlClient::report(std::int32_t status) {
    if (!monitorblock_) return true;
    const std::shared_ptr<bool> alive = alive_;
    MonitorCallback block = monitorblock_;  // the block may replace or end this client
    block(status);
    return *alive;
}

void MirroringControlClient::startMrror() {
    if (!mDevice_ || !rtspSocket_ ||
        !rtspSocket_->connectToHost(mDevice_->mHostIp(), NetworkPorts::current().mirrorControl,
                                    int(Timings::current().mirrorConnectTimeout))) {
        KVLogError("zobu,connect 51040 port failed");
        return;
    }
    timeout_ = 0;
    stopRequested_ = false;
    // Asks for the first data; socketDidReadData asks again after each chunk, which keeps the
    // reading going.
    rtspSocket_->readData(AsyncSocket::kNoTimeout, 0);
}

void MirroringControlClient::stopMirror() {
    // A second stop, or one without a connection, does nothing, so one TEARDOWN goes out per stop.
    if (!rtspSocket_ || !rtspSocket_->isConnected() || stopRequested_) return;
    if (mVideoSession_) mVideoSession_->setPauseCast(false);
    if (mAudioSession_) mAudioSession_->setPauseCast(false);
    teardown();
    stopRequested_ = true;
    // Closes once the queued writes are done; a plain disconnect could drop the TEARDOWN just
    // queued.
    rtspSocket_->disconnectAfterWriting();
}

void MirroringControlClient::setMirrorPause(bool pause) {
    if (mVideoSession_) mVideoSession_->setPauseResumeMark(pause);
    if (mAudioSession_) mAudioSession_->setPauseCast(pause);
}

bool MirroringControlClient::getPauseMark() const {
    return mVideoSession_ && mVideoSession_->pauseCast();
}

// Before the connection is up the first SETUP carries the value anyway.
void MirroringControlClient::sendScreenChange() {
    // Marks the ratio as due, so whichever request is sent next carries it: SET_PARAMETER when
    // connected, otherwise the first SETUP.
    sendPara_ = true;
    if (rtspSocket_ && rtspSocket_->isConnected() && !stopRequested_)
        sendRtspComand("SET_PARAMETER", {}, kSetParameter);
}

void MirroringControlClient::sendRtspComand(const QString& method, const QByteArray& body,
                                            Tag tag) {
    std::optional<std::int64_t> aspect;
    if (sendPara_) {
        aspect = settings::getKeepAspectValue();
        sendPara_ = false;
        KVLogDebug("-----current ratio in rtsp={}------", *aspect);
    }
    mSeq_ = std::uint16_t(mSeq_ + 1);
    const QByteArray request =
        mirrorcontrol::buildRequest(method, mDevice_->mHostIp(), mSeq_, aspect, body);
    awaitingAnswer_.push_back({tag, mSeq_});
    rtspSocket_->writeData(request, AsyncSocket::kNoTimeout, tag);
}

void MirroringControlClient::setupVideo() {
    const QByteArray body = mirrorcontrol::videoSetupBody(senderNameForReceiver(),
                                                          KavoraGlobal::getCastSourceType() == 1);
    sendRtspComand("SETUP", body, kSetupVideo);
    // Each SETUP restarts the same single-shot timer, and the handler of its answer stops it. This
    // works because the audio SETUP is sent only after the video one is answered.
    setupTimer_.start(int(Timings::current().mirrorSetupTimeout));
}

void MirroringControlClient::setupAudio() {
    sendRtspComand("SETUP", mirrorcontrol::audioSetupBody(), kSetupAudio);
    setupTimer_.start(int(Timings::current().mirrorSetupTimeout));
}

void MirroringControlClient::teardown() {
    sendRtspComand("TEARDOWN", mirrorcontrol::teardownBody(), kTeardown);
}

void MirroringControlClient::optinos() {
    KVSysLog("options....{}", timeout_);
    if (!rtspSocket_) return;
    // queuedWriteCount() includes the write in progress; the rule counts those behind it.
    const int waiting = std::max(0, rtspSocket_->queuedWriteCount() - 1);
    switch (mirrorcontrol::heartbeatTick(timeout_, waiting)) {
        case mirrorcontrol::HeartbeatTick::TimedOut:
            KVLogInfo("rtsp heartbeat timeout!!!");
            if (!report(MIRROR_SOCKET_CLOSE_BY_HEARTBEAT_TIMEOUT)) return;
            timeout_ = 0;
            if (rtspSocket_) rtspSocket_->disconnect();
            return;
        case mirrorcontrol::HeartbeatTick::Send:
            ++timeout_;
            sendRtspComand("OPTIONS", {}, kOptions);
            return;
        case mirrorcontrol::HeartbeatTick::Skip:
            return;
    }
}

void MirroringControlClient::startTimer() {
    stopTimer();
    timer_.start(int(Timings::current().mirrorHeartbeat));
}

void MirroringControlClient::stopTimer() {
    timer_.stop();
}

void MirroringControlClient::socketDidConnectToHost(AsyncSocket* sock, const QString& host,
                                                    quint16 port) {
    KVLogInfo("RTSP connected {},port:{}", host, port);
    if (!sock->effectiveOptions().noDelay) KVSysLog("zobu,tcp nodelay fail....");
    if (!report(MIRROR_SOCKET_CONNECT_SUCCESS)) return;
    // The callback may have stopped the cast while the client lives on, so the connection is
    // checked again before the first SETUP.
    if (rtspSocket_ && rtspSocket_->isConnected()) setupVideo();
}

void MirroringControlClient::socketDidReadData(AsyncSocket* sock, const QByteArray& data, long) {
    const std::shared_ptr<bool> alive = alive_;
    for (const RtspAnswerReader::Answer& answer : reader_.feed(data)) {
        const std::optional<long> tag = takeAwaited(answer);
        if (!tag) continue;
        handleAnswer(*tag, answer);
        if (!*alive || sock != rtspSocket_.get()) return;
    }
    sock->readData(AsyncSocket::kNoTimeout, 0);
}

std::optional<long> MirroringControlClient::takeAwaited(const RtspAnswerReader::Answer& answer) {
    const std::optional<std::int32_t> cseq = RtspAnswerReader::cseq(answer.head);
    auto it = awaitingAnswer_.begin();
    if (cseq) {
        it = std::find_if(awaitingAnswer_.begin(), awaitingAnswer_.end(),
                          [&](const Awaited& a) { return a.cseq == *cseq; });
        if (it == awaitingAnswer_.end()) {
            KVLogWarn("mirror control: an answer with CSeq {} that no request waits for, ignored",
                      *cseq);
            return std::nullopt;
        }
        if (it != awaitingAnswer_.begin())
            KVLogWarn("mirror control: {} requests before CSeq {} went unanswered",
                      it - awaitingAnswer_.begin(), *cseq);
    } else if (it == awaitingAnswer_.end()) {
        KVLogWarn("mirror control: an answer to no request, ignored");
        return std::nullopt;
    }
    const long tag = it->tag;
    awaitingAnswer_.erase(awaitingAnswer_.begin(), it + 1);
    return tag;
}

void MirroringControlClient::handleAnswer(long tag, const RtspAnswerReader::Answer& answer) {
    switch (tag) {
        case kSetupVideo:
            setupTimer_.stop();
            if (mVideoSession_) {
                // The video session can report after the client is gone, so the callback holds its
                // own share of the flag and tests it before using this.
                mVideoSession_->setMonitorCallback([this, alive = alive_](std::int32_t status) {
                    if (*alive) report(status);
                });
                mVideoSession_->startMrror();
            }
            if (mRemoteController_) mRemoteController_->startController();
            setupAudio();
            break;
        case kSetupAudio:
            setupTimer_.stop();
            // Failing to start audio does not end the cast; the heartbeat begins either way.
            startAudio(answer);
            // The first OPTIONS goes out at once, and the timer sends the next one a full period
            // later.
            optinos();
            if (rtspSocket_) startTimer();
            break;
        case kOptions:
            KVSysLog("RECEIVE OPTIONS");
            // One answer clears the whole count, however many heartbeats were missed before it.
            timeout_ = 0;
            checkChangeEncoderAttribute(answer);
            break;
        case kTeardown:
            if (rtspSocket_) rtspSocket_->disconnect();
            break;
        // The answer to SET_PARAMETER needs no action; taking its tag off the queue was enough.
        default:
            break;
    }
}

void MirroringControlClient::startAudio(const RtspAnswerReader::Answer& answer) {
    if (answer.bodySkipped || answer.body.isEmpty()) {
        KVLogWarn("mirror control: the audio SETUP answer has no body: no audio");
        return;
    }
    // A missing port becomes 0 and fails the same range check as a bad one. The check is made on
    // 64 bits, so 65537 is refused instead of wrapping to 1.
    const std::int64_t port = mirrorcontrol::audioDataPort(answer.body).value_or(0);
    if (port < 1 || port > 65535) {
        KVLogError("mirror control: the receiver named the audio data port {}: no audio", port);
        return;
    }
    if (!env_.makeAudioSession) return;
    mAudioSession_ = env_.makeAudioSession(mDevice_, port);
    if (mAudioSession_) mAudioSession_->start();
}

void MirroringControlClient::checkChangeEncoderAttribute(const RtspAnswerReader::Answer& answer) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    // Head and body are decoded together for the log text and to reject an answer that is not
    // valid UTF-8.
    const QString whole = utf8(answer.head + answer.body);
    if (utf8.hasError()) return;  // not text: no encoder change in it
    // A skipped body counts as empty, which encoderChange logs at debug level and answers with
    // none.
    const QString body = answer.bodySkipped ? QString() : QString::fromUtf8(answer.body);
    const std::optional<EncoderRequest> change = mirrorcontrol::encoderChange(body, whole);
    if (change && mVideoSession_) mVideoSession_->changeEncoderAttributeRelated(*change);
}

void MirroringControlClient::onSetupTimeout() {
    KVLogError("zobu,mirror SETUP not answered in {} ms", Timings::current().mirrorSetupTimeout);
    if (rtspSocket_) rtspSocket_->disconnect();  // reported as the connection's loss
}

// Reports the loss first and then takes the cast apart, so the callback runs while the parts still
// exist.
void MirroringControlClient::socketDidDisconnect(AsyncSocket*,
                                                 const std::optional<SocketError>& error) {
    KVLogInfo("RTSP disconnected with error={}",
              error
                  ? QStringLiteral("%1 (%2)").arg(error->message, socketErrorKindName(error->kind))
                  : QStringLiteral("none"));
    if (error && error->kind == SocketErrorKind::TimedOut) {
        report(MIRROR_SOCKET_CLOSE_BY_TIMEOUT);  // the socket stays: isBusy() stays true
        return;
    }
    // A requested stop suppresses this status but not the next one. If the receiver closes an
    // unstopped connection, two statuses follow: connect failed, then server exit.
    if (!stopRequested_ && !report(MIRROR_SOCKET_CONNECT_FAILED)) return;
    if (error && error->kind == SocketErrorKind::ClosedByPeer &&
        !report(MIRROR_SOCKET_CLOSE_BY_SERVEREXIT))
        return;
    setupTimer_.stop();
    if (mVideoSession_) mVideoSession_->stopMirror();
    if (mAudioSession_) mAudioSession_->stop();
    if (mRemoteController_) mRemoteController_->stopController();
    // From here on isBusy() is false. The tags are dropped as well, because their answers can no
    // longer arrive.
    rtspSocket_.reset();
    awaitingAnswer_.clear();
    stopTimer();
}

}  // namespace kavora
