#include "byom/BYOMAudioManager.h"

#include "core/Logger.h"
#include "core/NetworkPorts.h"

namespace kavora {
namespace {

constexpr int kLogEvery = 500;

}  // namespace

BYOMAudioManager::BYOMAudioManager()
    : BYOMAudioManager(NetworkPorts::current().loopback,
                       NetworkPorts::current().virtualMicrophone) {}

BYOMAudioManager::BYOMAudioManager(const QString& host, quint16 port)
    : byomAudioUdpClient_(host, port, kOutputFrameBytes) {}

void BYOMAudioManager::reInitResampleHandle(std::int64_t controlType) {
    currentControlType_ = controlType;
    if (controlType != 1 && controlType != 2) return;
    auto handle = std::make_unique<KVAudioResampleHandle>();
    handle->initWithInputSampleRate(controlType == 1 ? 44100.0 : 22050.0, 1, 16,
                                    KVAudioResampleHandle::kFormatInteger, 44100.0, 2, 32,
                                    KVAudioResampleHandle::kFormatFloat);
    byomAudioResampleHandle_ = std::move(handle);
}

int BYOMAudioManager::sendAudioDataToDriver(const QByteArray& pcm) {
    if (!byomAudioResampleHandle_) return 0;
    std::optional<QByteArray> converted;
    if (currentControlType_ == 1)
        converted = byomAudioResampleHandle_->resamplePCMData1(pcm);
    else if (currentControlType_ == 2)
        converted = byomAudioResampleHandle_->resamplePCMData2(pcm);
    else
        return 0;
    if (++buffersSinceLog_ > kLogEvery && converted) {
        KVSysLog("after process buffer len = {} +++++++++++++++++++", converted->size());
        buffersSinceLog_ = 0;
    }
    if (!converted) return 0;
    return byomAudioUdpClient_.sendData(*converted);
}

}  // namespace kavora
