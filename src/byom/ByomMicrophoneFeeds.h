#pragma once
// The bridge's media side with the microphone feed: the receiver's microphone goes to the
// virtual microphone; the camera stream is still dropped.
#include <memory>

#include "byom/BYOMAudioManager.h"
#include "byom/ByomMediaFeeds.h"

namespace kavora {

class ByomMicrophoneFeeds : public ByomMediaFeeds {
public:
    explicit ByomMicrophoneFeeds(
        std::unique_ptr<BYOMAudioManager> audio = std::make_unique<BYOMAudioManager>())
        : byomAudioManager_(std::move(audio)) {}

    void reInitResampleHandle(std::int64_t controlType) override {
        byomAudioManager_->reInitResampleHandle(controlType);
    }
    void sendAudioDataToDriver(const QByteArray& pcm) override {
        byomAudioManager_->sendAudioDataToDriver(pcm);
    }

private:
    std::unique_ptr<BYOMAudioManager> byomAudioManager_;
};

}  // namespace kavora
