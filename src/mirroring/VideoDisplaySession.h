#pragma once
// The video half of a cast: connects the mirror stream to the receiver, captures the main screen
// or the virtual extended display, encodes it and writes every packet behind its 128-byte header
// with one write. Capture, conversion and encoding run on the capture thread; the session object
// lives on the main thread, where its calls, its status reports and encoder changes happen.
//
// Status (the mirroring client's codes): -1 when the stream connection fails or ends without a
// requested stop, and when capture cannot start.
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTimer>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "core/Device.h"
#include "mirroring/CapturePipeline.h"
#include "mirroring/EncoderSettings.h"
#include "mirroring/KeyFramePolicy.h"
#include "mirroring/LatencyHistogram.h"
#include "mirroring/VideoSessionEnvironment.h"
#include "platform/AsyncSocket.h"

namespace kavora {

class KVVirtualExtendDisplay;
class SerialQueue;

class VideoDisplaySession : public QObject,
                            private AsyncSocketDelegate,
                            private CapturePipelineDelegate {
public:
    using MonitorCallback = std::function<void(std::int32_t)>;

    // Fixes the encoded size from the capture rectangle and, when the cast source is the
    // virtual extended display, makes that display (falling back to the main screen when it
    // cannot be made: see virtualDisplayError()).
    VideoDisplaySession(DevicePtr device, VideoSessionEnvironment env);
    ~VideoDisplaySession() override;

    void setMonitorCallback(MonitorCallback callback);
    // Connects to the receiver's mirror stream port; capture starts once connected.
    void startMrror();
    // Ends the stream as a requested stop (no status).
    void stopMirror();
    // True while the stream connection object exists.
    bool isBusy() const { return socket_ != nullptr; }

    void setPauseResumeMark(bool pause) { pauseCast_ = pause; }
    void setPauseCast(bool pause) { pauseCast_ = pause; }
    bool pauseCast() const { return pauseCast_; }

    void startScreenCapture();
    void stopScreenCapture(bool removeVirtualDisplay);
    // An encoder change from the receiver, as its mirroring control client checked it.
    void changeEncoderAttributeRelated(const EncoderRequest& request);

    QRect getMyScreenRect() const;
    // Writes waiting behind the one in progress on the stream connection; 0 without one.
    int socketWriteQueueCount() const;
    // Builds the header and writes header and payload with one write (tag: the previous + 1).
    void sendBytes(std::uint16_t type, const QByteArray& payload);

    QSize encodedSize() const { return QSize(int(screenWidth_), int(screenHeight_)); }
    std::int64_t fps() const { return fps_; }
    std::int64_t bitrate() const { return bitrate_; }
    bool isCastSourceExtendDisplay() const { return isCastSourceExtendDisplay_; }
    // Why the virtual extended display could not be made (empty when it was, or not asked for);
    // the cast then shows the main screen.
    QString virtualDisplayError() const { return virtualDisplayError_; }
    KVVirtualExtendDisplay* virtualDisplay() const { return kvVirtualExtendDisplay_.get(); }
    bool isCapturing() const { return pipeline_->isRunning(); }
    const CaptureStats& captureStats() const { return pipeline_->stats(); }
    QString encoderName() const { return pipeline_->encoderName(); }
    KeyFramePolicy& keyFramePolicy() { return policy_; }
    // From the grab of a picture to the completed write of its frame packet to the system.
    const LatencyHistogram& grabToSocketLatency() const { return grabToSocket_; }

private:
    // AsyncSocketDelegate, on the socket's queue.
    void socketDidConnectToHost(AsyncSocket* sock, const QString& host, quint16 port) override;
    void socketDidDisconnect(AsyncSocket* sock, const std::optional<SocketError>& error) override;
    void socketDidWriteDataWithTag(AsyncSocket* sock, long tag) override;
    // CapturePipelineDelegate, on the capture thread.
    bool captureEnabled() override;
    bool frameGateOpen() override;
    void sendPacket(std::uint16_t type, const QByteArray& payload,
                    std::chrono::steady_clock::time_point grabbedAt) override;
    void captureFailed() override;

    void onConnected(AsyncSocket* sock);
    void onDisconnected(AsyncSocket* sock, const std::optional<SocketError>& error);
    void onCaptureFailed();
    void report(std::int32_t status);

    DevicePtr mDevice_;
    VideoSessionEnvironment env_;
    QPointer<VideoDisplaySession> self_{this};
    MonitorCallback monitorblock_;
    std::shared_ptr<SerialQueue> socketQueue_;
    std::unique_ptr<AsyncSocket> socket_;
    std::atomic<AsyncSocket*> liveSocket_{nullptr};  // what the capture thread writes to
    std::atomic<std::int64_t> currentSockTag_{0};
    // The grab times of the frame packets being written, by tag (a ring: few are ever in flight).
    struct InFlight {
        long tag = -1;
        std::chrono::steady_clock::time_point grabbedAt;
    };
    std::mutex inFlightLock_;
    std::array<InFlight, 16> inFlight_;
    LatencyHistogram grabToSocket_;
    std::unique_ptr<KVVirtualExtendDisplay> kvVirtualExtendDisplay_;
    bool isCastSourceExtendDisplay_ = false;
    QString virtualDisplayError_;
    QRect mainScreenRect_;

    std::int64_t screenWidth_ = 0, screenHeight_ = 0;
    std::int64_t fps_ = 20;
    std::int64_t bitrate_ = 0;
    std::atomic<bool> pauseCast_{false};
    KeyFramePolicy policy_;
    QTimer restartTimer_;
    std::unique_ptr<CapturePipeline> pipeline_;
};

}  // namespace kavora
