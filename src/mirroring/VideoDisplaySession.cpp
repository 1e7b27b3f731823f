#include "mirroring/VideoDisplaySession.h"

#include <algorithm>

#include "core/InputLimits.h"
#include "core/KavoraGlobal.h"
#include "core/KavoraGlobalSockets.h"
#include "core/Logger.h"
#include "core/NetworkPorts.h"
#include "core/Timings.h"
#include "core/UserDefaultsKeys.h"
#include "core/VirtualDisplayRect.h"
#include "mirroring/EncoderSettings.h"
#include "mirroring/KVVirtualExtendDisplay.h"
#include "mirroring/MirrorPacket.h"
#include "platform/MainQueue.h"
#include "platform/SerialQueue.h"
#include "platform/UserDefaults.h"

namespace kavora {

namespace {
// The system doubles it for its own bookkeeping: about 256 KB may wait, a quarter of a second at
// the data-rate limit.
constexpr int kStreamSendBufferBytes = 131072;

QString errorText(const std::optional<SocketError>& error) {
    return error ? QStringLiteral("%1 (%2)").arg(
                       error->message, QString::fromLatin1(socketErrorKindName(error->kind)))
                 : QStringLiteral("(null)");
}
}  // namespace

VideoDisplaySession::VideoDisplaySession(DevicePtr device, VideoSessionEnvironment env)
    : mDevice_(std::move(device)), env_(std::move(env)) {
    // The pipeline holds pointers to this object and to policy_, which is declared before
    // pipeline_ and therefore destroyed after it.
    pipeline_ = std::make_unique<CapturePipeline>(
        env_.makeScreenSource, static_cast<CapturePipelineDelegate*>(this), &policy_);
    // Read once, here. Without a screen the rectangle stays empty, which startScreenCapture later
    // turns into a capture failure.
    if (env_.mainScreenRect) mainScreenRect_ = env_.mainScreenRect().value_or(QRect());
    kvVirtualExtendDisplay_ = std::make_unique<KVVirtualExtendDisplay>(
        env_.makeVirtualDisplayProvider ? env_.makeVirtualDisplayProvider() : nullptr);
    // Settled before the size is computed, because getMyScreenRect chooses its rectangle by
    // isCastSourceExtendDisplay_.
    if (KavoraGlobal::getCastSourceType() == 1) {
        if (kvVirtualExtendDisplay_->create(true)) {
            isCastSourceExtendDisplay_ = true;
        } else {
            virtualDisplayError_ = kvVirtualExtendDisplay_->lastError();
            KVLogError("the virtual extended display cannot be made ({}); the main screen is cast",
                       virtualDisplayError_);
        }
    }
    const QRect rect = getMyScreenRect();
    KVLogInfo("zobu, encoder begin width : {} , height: {}", rect.width(), rect.height());
    const QSize size = fitEncodedSize(rect.size(), 2);
    screenWidth_ = size.width();
    screenHeight_ = size.height();
    KVLogInfo("encoder after width : {} , height: {} ,f:{}", screenWidth_, screenHeight_, fps_);

    restartTimer_.setSingleShot(true);
    QObject::connect(&restartTimer_, &QTimer::timeout, this, [this] { startScreenCapture(); });
}

// The timer stops first so that it cannot start capture again, and the pipeline stops before the
// socket goes because the capture thread writes through a raw pointer to it. Clearing the delegate
// waits for a callback that is still running on the socket's queue.
VideoDisplaySession::~VideoDisplaySession() {
    restartTimer_.stop();
    pipeline_->stop();
    liveSocket_ = nullptr;
    if (socket_) {
        socket_->setDelegate(nullptr);
        socket_->disconnect();
    }
    socket_.reset();
    kvVirtualExtendDisplay_->destory();
}

void VideoDisplaySession::setMonitorCallback(MonitorCallback callback) {
    monitorblock_ = std::move(callback);
}

// Used for sizes only, so the main screen's position is dropped: a 1280 x 720 monitor at x = 1920
// gives (0, 0, 1280, 720). The capture region itself keeps the position.
QRect VideoDisplaySession::getMyScreenRect() const {
    if (isCastSourceExtendDisplay_) return QRect(0, 0, kVirtualDisplayWidth, kVirtualDisplayHeight);
    return QRect(QPoint(0, 0), mainScreenRect_.size());
}

void VideoDisplaySession::startMrror() {
    if (!socketQueue_)
        socketQueue_ = std::make_shared<SerialQueue>("com.kavora.KavoraPub.videoSocket");
    if (!socket_) {
        socket_ =
            std::make_unique<AsyncSocket>(static_cast<AsyncSocketDelegate*>(this), socketQueue_);
        // A small send buffer keeps the frame gate honest: frames are dropped once this much
        // waits, instead of seconds of picture queueing in the system's automatically grown one.
        AsyncSocket::Options options = KavoraGlobal::receiverSocketOptions(
            "mirror-stream", InputLimits::current().mirrorStreamUnreadBytes);
        options.sendBufferBytes = kStreamSendBufferBytes;
        socket_->setOptions(options);
    }
    currentSockTag_ = 0;
    const QString host = mDevice_ ? mDevice_->mHostIp() : QString();
    if (!socket_->connectToHost(host, NetworkPorts::current().mirrorStream,
                                static_cast<int>(Timings::current().mirrorStreamConnectTimeout))) {
        KVLogError("zobu, 51030 port connecthot failed");
        return;
    }
    socket_->setUserData(0);
}

void VideoDisplaySession::stopMirror() {
    KVSysLog("video display session stop mirror");
    // Also while still connecting: a requested stop never turns into a capture.
    if (socket_ && !socket_->isDisconnected()) {
        // The mark has to be set before the disconnect, or onDisconnected could take the stop for
        // a lost connection and report it.
        socket_->setUserData(1);
        socket_->disconnect();
    }
}

void VideoDisplaySession::socketDidConnectToHost(AsyncSocket* sock, const QString&, quint16) {
    if (!sock->effectiveOptions().noDelay) KVSysLog("zobu,tcp nodelay fail....");
    QPointer<VideoDisplaySession> self = self_;
    // The socket may have been replaced by the time this runs, so onConnected compares the pointer
    // with socket_ before doing anything else.
    MainQueue::async([self, sock] {
        if (self) self->onConnected(sock);
    });
}

void VideoDisplaySession::socketDidDisconnect(AsyncSocket* sock,
                                              const std::optional<SocketError>& error) {
    QPointer<VideoDisplaySession> self = self_;
    MainQueue::async([self, sock, error] {
        if (self) self->onDisconnected(sock, error);
    });
}

void VideoDisplaySession::onConnected(AsyncSocket* sock) {
    if (sock != socket_.get() || !socket_->isConnected()) return;
    if (socket_->userData().toInt() == 1) return;  // stopped while connecting
    liveSocket_ = socket_.get();
    startScreenCapture();
}

// Capture is stopped before liveSocket_ is cleared and the socket destroyed, and the stop mark is
// read while the socket still exists. The report comes last, so a callback that asks isBusy()
// already gets false.
void VideoDisplaySession::onDisconnected(AsyncSocket* sock,
                                         const std::optional<SocketError>& error) {
    if (sock != socket_.get()) return;
    KVLogError("zobu VideodisplaySession videosocket disconnected,error={}", errorText(error));
    restartTimer_.stop();
    stopScreenCapture(true);
    liveSocket_ = nullptr;
    const bool requested = socket_->userData().toInt() == 1;
    socket_->setDelegate(nullptr);
    socket_.reset();
    if (!requested) report(-1);
}

void VideoDisplaySession::startScreenCapture() {
    if (pipeline_->isRunning() || !liveSocket_) return;
    policy_.setFirstFrame();
    const EncoderRates rates = encoderRates(screenHeight_, bitrate_);
    CapturePipeline::Run run;
    run.encoder.width = static_cast<int>(screenWidth_);
    run.encoder.height = static_cast<int>(screenHeight_);
    run.encoder.fps = static_cast<int>(fps_);
    run.encoder.averageBitRate = rates.averageBitRate;
    run.encoder.dataRateLimitBytes = rates.dataRateLimitBytes;
    run.encoder.dataRateLimitSeconds = rates.dataRateLimitSeconds;
    run.encoder.maxKeyFrameInterval = kMaxKeyFrameInterval;
    run.encoder.threads = static_cast<int>(std::clamp<qint64>(
        UserDefaults::standard().integerForKey(QString::fromLatin1(kKavoraVideoEncoderThreads)), 0,
        16));
    run.makeEncoder = env_.makeEncoder;
    run.safeModeKey = SafeModeKey::fromDefaults(UserDefaults::standard());
    if (isCastSourceExtendDisplay_) {
        run.region = kvVirtualExtendDisplay_->rect();
        KavoraGlobal::setVirtualDisplayID(kvVirtualExtendDisplay_->getKVVirtualExtendDisplayId());
        KavoraGlobal::setVirtualDisplayRect(run.region);
    } else {
        run.region = mainScreenRect_;
    }
    if (run.region.isEmpty() || screenWidth_ < 2 || screenHeight_ < 2) {
        KVLogError("ERROR - startScreenCapture error {}: nothing to capture", -1);
        onCaptureFailed();
        return;
    }
    pipeline_->start(std::move(run));
}

// An encoder change passes false to keep the virtual display across the restart; the end of a cast
// passes true.
void VideoDisplaySession::stopScreenCapture(bool removeVirtualDisplay) {
    if (pipeline_->isRunning()) pipeline_->stop();
    if (removeVirtualDisplay) {
        kvVirtualExtendDisplay_->destory();
        KavoraGlobal::setVirtualDisplayRect(QRect());
    }
}

void VideoDisplaySession::changeEncoderAttributeRelated(const EncoderRequest& request) {
    // Key frame settings go straight to the policy and need no restart; only a size request goes
    // on from here.
    if (request.idrReq) policy_.setIdrReq(*request.idrReq);
    if (request.idrInterval) policy_.setIdrInterval(*request.idrInterval);
    if (!request.size) return;
    const QSize size =
        encoderChangeSize(getMyScreenRect().size(), request.size->width, request.size->height);
    // Compares the adjusted size, not the requested one. As bitrate_ starts at 0, a first request
    // with a bitrate of 4000 restarts the encoder even if size and fps stay the same.
    if (size.width() == screenWidth_ && size.height() == screenHeight_ &&
        request.size->fps == fps_ && request.size->bitrate == bitrate_)
        return;
    bitrate_ = request.size->bitrate;
    screenWidth_ = size.width();
    screenHeight_ = size.height();
    KVLogInfo("enter changeEncoderAttributeRelated:{} x {},{}", screenWidth_, screenHeight_,
              request.size->fps);
    fps_ = request.size->fps;
    stopScreenCapture(false);
    // A second change inside the window moves the one restart; it never makes two.
    restartTimer_.start(static_cast<int>(Timings::current().encoderRestartDelay));
}

int VideoDisplaySession::socketWriteQueueCount() const {
    AsyncSocket* sock = liveSocket_;
    // The queued count includes the write in progress: 3 queued means 2 waiting, and the lower
    // bound keeps an idle socket at 0 instead of -1.
    return sock ? std::max(0, sock->queuedWriteCount() - 1) : 0;
}

void VideoDisplaySession::sendBytes(std::uint16_t type, const QByteArray& payload) {
    // Loaded once, so the null check and the write use the same pointer even if the main thread
    // clears liveSocket_ in between.
    AsyncSocket* sock = liveSocket_;
    if (!sock) return;
    sock->writeData(mirrorPacket(type, payload, mirrorTickMs()), AsyncSocket::kNoTimeout,
                    static_cast<long>(++currentSockTag_));
}

bool VideoDisplaySession::captureEnabled() {
    return !isCastSourceExtendDisplay_ || kvVirtualExtendDisplay_->isEnableGetFrame();
}

// One write may still be in progress while the gate is open; a second one behind it closes the
// gate until the first completes.
bool VideoDisplaySession::frameGateOpen() {
    return socketWriteQueueCount() == 0 && !pauseCast_;
}

void VideoDisplaySession::sendPacket(std::uint16_t type, const QByteArray& payload,
                                     std::chrono::steady_clock::time_point grabbedAt) {
    AsyncSocket* sock = liveSocket_;
    if (!sock) return;
    const long tag = static_cast<long>(++currentSockTag_);
    if (type != MIRROR_PACKET_SCREEN_CONFIG) {
        std::lock_guard guard(inFlightLock_);
        inFlight_[std::size_t(tag) % inFlight_.size()] = {tag, grabbedAt};
    }
    sock->writeData(mirrorPacket(type, payload, mirrorTickMs()), AsyncSocket::kNoTimeout, tag);
}

void VideoDisplaySession::socketDidWriteDataWithTag(AsyncSocket*, long tag) {
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard guard(inFlightLock_);
    InFlight& entry = inFlight_[std::size_t(tag) % inFlight_.size()];
    if (entry.tag != tag) return;
    entry.tag = -1;
    grabToSocket_.record(
        std::chrono::duration_cast<std::chrono::microseconds>(now - entry.grabbedAt).count());
}

void VideoDisplaySession::captureFailed() {
    QPointer<VideoDisplaySession> self = self_;
    MainQueue::async([self] {
        if (self) self->onCaptureFailed();
    });
}

// Reached from the capture thread's failure and directly from startScreenCapture. The socket is
// only asked to disconnect here, so isBusy() stays true until onDisconnected has run.
void VideoDisplaySession::onCaptureFailed() {
    KVLogError("screen capture cannot start; the cast stops");
    stopScreenCapture(true);
    if (socket_ && !socket_->isDisconnected()) {
        socket_->setUserData(1);  // reported here, not again by the disconnect
        socket_->disconnect();
    }
    report(-1);
}

void VideoDisplaySession::report(std::int32_t status) {
    if (monitorblock_) monitorblock_(status);
}

}  // namespace kavora
