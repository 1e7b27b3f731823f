#include "preview/H264Decoder.h"

#include <QTimer>

#include "core/Device.h"
#include "core/KavoraGlobal.h"
#include "core/Logger.h"
#include "core/Timings.h"
#include "platform/MainQueue.h"

namespace kavora {

// What the main thread's hand-over needs: the delegate of the moment and whether the decoder
// still exists (cleared by its destructor, on the main thread too).
struct H264Decoder::Handover {
    std::atomic<H264DecoderDelegate*> delegate{nullptr};
    H264Decoder* owner = nullptr;
};

H264Decoder::H264Decoder(MakeVideoDecoder makeSession)
    : makeSession_(std::move(makeSession)), handover_(std::make_shared<Handover>()) {
    handover_->owner = this;
    decoderBuffer_.setDelegate(this);
}

H264Decoder::~H264Decoder() {
    handover_->owner = nullptr;
    delete detectFirstFrameTimer_;
}

void H264Decoder::setDelegate(H264DecoderDelegate* delegate) {
    handover_->delegate = delegate;
}

H264DecoderDelegate* H264Decoder::delegate() const {
    return handover_->delegate;
}

void H264Decoder::decodeFrameData(const std::uint8_t* data, std::int32_t dataLen,
                                  std::int32_t firstFrameFlag, const QString& ipAddr) {
    const DevicePtr chosen = KavoraGlobal::getChoseDevice();
    if (!chosen || chosen->mHostIp() != ipAddr) return;
    if (!data || dataLen <= 0) return;
    std::lock_guard<std::mutex> guard(lock_);
    if (firstFrameFlag == 0) {
        isReceiveFirstFrame_ = true;
        discardCount_ = kDiscardAfterConfiguration;
        KVLogInfo("<--here receiver a first frame len = {}-->", dataLen);
        deocderSessionInitialize_ = false;
        decoderBuffer_.pushFirstFrameData(data, dataLen);
    } else {
        decoderBuffer_.pushNotFirstFrameData(data, dataLen);
    }
}

// Runs inside a push, under lock_.
void H264Decoder::decoderBuffer(H264DecoderBuffer*, const QByteArray& naluPacketData,
                                std::int32_t naluType) {
    if (naluPacketData.size() <= 4) return;
    switch (naluType) {
        case 7:
            spsData_ = naluPacketData.mid(4);
            isReceiveSPS_ = true;
            return;
        case 8:
            ppsData_ = naluPacketData.mid(4);
            isReceivePPS_ = true;
            return;
        default:
            initializeDecoder();
            if (deocderSessionInitialize_) decodeH264Data(naluPacketData, naluType);
    }
}

void H264Decoder::initializeDecoder() {
    if (!isReceiveSPS_ || !isReceivePPS_) return;
    deocderSession_.reset();
    deocderSessionInitialize_ = false;
    if (!makeSession_) {
        KVLogWarn("here reset decoder session failed status={}: no decoder on this machine", -1);
        return;
    }
    QString error;
    deocderSession_ = makeSession_(spsData_, ppsData_, &error);
    if (!deocderSession_) {
        KVLogError("here reset decoder session failed status={}", error);
        return;
    }
    deocderSessionInitialize_ = true;
    isReceiveSPS_ = false;
    isReceivePPS_ = false;
}

void H264Decoder::decodeH264Data(const QByteArray& data, std::int32_t naluType) {
    QString error;
    std::shared_ptr<const DecodedPicture> picture =
        deocderSession_->decode(reinterpret_cast<const std::uint8_t*>(data.constData()),
                                static_cast<std::size_t>(data.size()), &error);
    if (!picture) {
        if (!error.isEmpty())
            KVLogWarn("H264 Decoder: decoder failed:{} naluType:{}", error, naluType);
        return;
    }
    if (discardCount_ >= 1) {
        --discardCount_;
        return;
    }
    QImage image(picture->width(), picture->height(), QImage::Format_RGB32);
    if (image.isNull() ||
        !deocderSession_->convertToBgra(*picture, image.bits(),
                                        static_cast<int>(image.bytesPerLine()), &error)) {
        KVLogWarn("pixel buffer to play is null~ ({})", error);
        return;
    }
    MainQueue::async([handover = handover_, image = std::move(image)] {
        H264DecoderDelegate* delegate = handover->delegate;
        if (handover->owner && delegate) delegate->h264Decoder(handover->owner, image);
    });
}

void H264Decoder::destroy() {
    std::lock_guard<std::mutex> guard(lock_);
    if (!deocderSessionInitialize_) return;
    deocderSessionInitialize_ = false;
    deocderSession_.reset();
}

void H264Decoder::reset() {
    std::lock_guard<std::mutex> guard(lock_);
    decoderBuffer_.clear();
    isReceiveSPS_ = false;
    isReceivePPS_ = false;
}

void H264Decoder::startDetectFirstFrame() {
    stopDetectFirstFrameTimer();
    isReceiveFirstFrame_ = false;
    detectFirstFrameCount_ = 0;
    const Timings& timings = Timings::current();
    detectFirstFrameTimer_ = new QTimer;
    detectFirstFrameTimer_->setTimerType(Qt::PreciseTimer);  // a coarse one may tick 5 % early
    detectFirstFrameTimer_->setInterval(
        static_cast<int>(KavoraGlobal::getIsSafeMode() ? timings.previewFirstFrameCheckSafeMode
                                                       : timings.previewFirstFrameCheck));
    QObject::connect(detectFirstFrameTimer_, &QTimer::timeout, detectFirstFrameTimer_,
                     [this] { detectFirstFrameFunc(); });
    detectFirstFrameTimer_->start();
}

void H264Decoder::detectFirstFrameFunc() {
    H264DecoderDelegate* delegate = handover_->delegate;
    if (isReceiveFirstFrame_) {
        stopDetectFirstFrameTimer();
        if (delegate) delegate->detectFirstFrameResult(0);
        return;
    }
    ++detectFirstFrameCount_;
    if (detectFirstFrameCount_ >= 3) {
        stopDetectFirstFrameTimer();
        if (delegate) delegate->detectFirstFrameResult(-1);
        return;
    }
    if (delegate) delegate->detectFirstFrameResult(detectFirstFrameCount_);
}

void H264Decoder::stopDetectFirstFrame() {
    isReceiveFirstFrame_ = false;
    detectFirstFrameCount_ = 0;
    stopDetectFirstFrameTimer();
}

void H264Decoder::stopDetectFirstFrameTimer() {
    if (!detectFirstFrameTimer_) return;
    detectFirstFrameTimer_->stop();
    // It may be the timer whose tick runs now.
    detectFirstFrameTimer_->deleteLater();
    detectFirstFrameTimer_ = nullptr;
}

void H264Decoder::exitPreviewForAbnormalBySelf() {
    H264DecoderDelegate* delegate = handover_->delegate;
    if (!delegate) return;
    KVLogInfo("here receive host preview abnormal stop!");
    delegate->exitPreview();
}

}  // namespace kavora
