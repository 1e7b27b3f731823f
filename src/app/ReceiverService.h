#pragma once
// The inbound stream server as the application runs it: the callback record that routes the
// receiver's screen to the host-preview decoder and its camera and microphone to the camera
// bridge, the server's start, the port check after start and its single restart.
#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "app/HostPreviewParts.h"
#include "streamserver/airplay_raopservice.h"

namespace kavora {

class BYOMManager;

// The service's functions; real() calls the inbound stream server with the NetworkPorts ports.
struct RaopServiceApi {
    std::function<airplay_raopservice_t(_tag_IFPCallBack*)> init;
    std::function<void(airplay_raopservice_t)> start;
    std::function<void(airplay_raopservice_t)> stop;
    std::function<void(airplay_raopservice_t)> destroy;
    static RaopServiceApi real();
};

struct ReceiverServiceSeams {
    RaopServiceApi service = RaopServiceApi::real();
    std::function<std::shared_ptr<PreviewDecoder>()> makeDecoder;
    std::function<std::unique_ptr<PreviewAudioPlayer>(const PcmFormat&)> makeAudioPlayer;
};

class ReceiverService : public QObject {
    Q_OBJECT
public:
    explicit ReceiverService(ReceiverServiceSeams seams, QObject* parent = nullptr);
    // Stops and destroys the running service before the callbacks' target goes away.
    ~ReceiverService() override;

    // The decoder, the record, the service's start and the port check after
    // Timings::portCheckDelay. Main thread, once.
    void startAirPlayRaopServicePack();
    // Probes both ports once; restarts the service when nothing listens on one of them.
    void checkAirPlayServerStatus();
    void restartAirPlayServer();
    // The camera bridge, once it exists; media for it is dropped before.
    void setByomManager(BYOMManager* manager) { byomManager_ = manager; }

    _tag_IFPCallBack* ifpCallBack() const { return ifpCallBack_.get(); }
    // The inbound server's peer check (its user is this service): only the connected receiver
    // may connect, unless the preferences let any sender in.
    static int acceptPeer(void* user, const char* senderIp);
    airplay_raopservice_t mServer() const { return mServer_; }

private:
    static void on_video(int stream, const unsigned char* data, uint32_t length, int flag,
                         void* user, const char* senderIp);
    static void on_preview_exit(const char* senderIp, void* user);
    static void* on_audio_init(void* user, void* reserved, int bitsPerSample, int channels,
                               int sampleRate, const char* senderIp, int codec);
    static void on_audio_data(void* user, void* reserved, void* handle, const char* senderIp,
                              const unsigned char* data, int length, int codec);
    static void on_audio_stop(void* user, void* reserved, void* handle, const char* senderIp,
                              int codec);
    // Camera, microphone and preview exits come only from the connected receiver.
    bool acceptsSender(const char* senderIp) const;

    ReceiverServiceSeams seams_;
    airplay_raopservice_t mServer_ = nullptr;
    std::unique_ptr<_tag_IFPCallBack> ifpCallBack_;
    std::shared_ptr<PreviewDecoder> h264Decoder_;
    std::atomic<BYOMManager*> byomManager_{nullptr};
    std::atomic<bool> acceptAnySender_{false};
    std::atomic<int> microphonePackets_{0};
    std::mutex streamPlayerLock_;  // the audio sessions' threads share the player
    std::unique_ptr<PreviewAudioPlayer> streamPlayer_;
    PcmFormat receiverAudio_;  // under streamPlayerLock_: as the last stream start announced it
};

}  // namespace kavora
