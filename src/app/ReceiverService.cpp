/*
 * Runs the inbound stream server and routes its C callbacks to the preview decoder, the camera
 * bridge and a sound player. Start-up prepares the decoder and the callback record before the
 * server is created, and a delayed port check may then recreate the server once with the same
 * record. Each callback finds the service through the user pointer stored in that record, so the
 * record and the service must outlive the server. The sound player and the announced format are
 * shared between callbacks under one lock.
 */
#include "app/ReceiverService.h"

#include <unistd.h>

#include <algorithm>

#include <QByteArray>
#include <QTimer>

#include "app/PortCheck.h"
#include "app/StreamServerIdentity.h"
#include "byom/BYOMManager.h"
#include "core/KavoraGlobal.h"
#include "core/Logger.h"
#include "core/NetworkPorts.h"
#include "core/Timings.h"
#include "core/UserDefaultsKeys.h"
#include "platform/UserDefaults.h"

namespace kavora {
namespace {

// The stream numbers are compared with the stream argument of on_video, the codec numbers with the
// codec argument of the audio callbacks; other values are ignored there.
constexpr int kScreenStream = 0;
constexpr int kCameraStream = 1;
constexpr int kReceiverAudioCodec = 2;
constexpr int kMicrophoneCodec = 4;
constexpr int kMicrophoneLogEvery = 500;

// The cast is unchecked: user must be the ReceiverService that startAirPlayRaopServicePack() put
// in the record.
ReceiverService* serviceOf(void* user) {
    return static_cast<ReceiverService*>(user);
}

}  // namespace

RaopServiceApi RaopServiceApi::real() {
    RaopServiceApi api;
    api.init = [](_tag_IFPCallBack* record) {
        const NetworkPorts& ports = NetworkPorts::current();
        const StreamServerIdentity identity = loadStreamServerIdentity();
        airplay_raopservice_options options;
        options.rtsp_port = ports.inboundRtsp;
        options.mirror_port = ports.inboundMirror;
        // The pointer borrows the buffer of the local identity, so identity has to stay in scope
        // until the init call below has returned.
        options.pem_key = identity.pemKey.empty() ? nullptr : identity.pemKey.c_str();
        // Copies as many elements as the identity holds, so that array must not be longer than the
        // one in the options.
        std::copy(identity.hwaddr.begin(), identity.hwaddr.end(), options.hwaddr);
        options.accept_peer = &ReceiverService::acceptPeer;
        return airplay_raopservice_init_with_options(record, &options);
    };
    api.start = airplay_raopservice_start;
    api.stop = airplay_raopservice_stop;
    api.destroy = airplay_raopservice_destroy;
    return api;
}

ReceiverService::ReceiverService(ReceiverServiceSeams seams, QObject* parent)
    : QObject(parent), seams_(std::move(seams)) {}

ReceiverService::~ReceiverService() {
    // Null when the service was never started. Otherwise the server is stopped and destroyed in
    // the destructor's body, while the record, the decoder and the lock its callbacks use still
    // exist.
    if (!mServer_) return;
    seams_.service.stop(mServer_);
    seams_.service.destroy(mServer_);
}

void ReceiverService::startAirPlayRaopServicePack() {
    // May be null, in which case screen frames and preview exits are dropped. It is set before the
    // server starts because callbacks can arrive from then on.
    h264Decoder_ = seams_.makeDecoder ? seams_.makeDecoder() : nullptr;
    // Read once into an atomic copy for the callbacks; restarting the server does not read the
    // preference again.
    acceptAnySender_ = UserDefaults::standard().boolForKey(kAcceptAnyMediaSender);

    // Kept as a member, since the server is given its address and a restart passes the same record
    // again.
    ifpCallBack_ = std::make_unique<_tag_IFPCallBack>();
    ifpCallBack_->user = this;
    ifpCallBack_->on_video = &ReceiverService::on_video;
    ifpCallBack_->on_preview_exit = &ReceiverService::on_preview_exit;
    ifpCallBack_->on_audio_init = &ReceiverService::on_audio_init;
    ifpCallBack_->on_audio_data = &ReceiverService::on_audio_data;
    ifpCallBack_->on_audio_stop = &ReceiverService::on_audio_stop;

    mServer_ = seams_.service.init(ifpCallBack_.get());
    seams_.service.start(mServer_);

    if (h264Decoder_) h264Decoder_->publish();
    // With this as the context object, the pending check is dropped if the service is destroyed
    // before the delay ends.
    QTimer::singleShot(Timings::current().portCheckDelay, this,
                       [this] { checkAirPlayServerStatus(); });
}

void ReceiverService::checkAirPlayServerStatus() {
    KVLogInfo("current pid = {}", static_cast<int>(::getpid()));
    const NetworkPorts& ports = NetworkPorts::current();
    bool nobodyListens = false;
    // Both ports are looked at before deciding. Mirror port ours and RTSP port unheard leads to a
    // restart; a port held only by another process does not by itself.
    for (const std::uint16_t port : {ports.inboundMirror, ports.inboundRtsp}) {
        QString error;
        const std::optional<PortListener> listener = whoListensOn(port, &error);
        if (!listener) {
            KVLogWarn("{}: the port check is skipped", error);
            // Leaves without a restart even if the first port was already found unheard, because
            // the result is incomplete.
            return;
        }
        switch (*listener) {
            case PortListener::Nobody:
                KVLogInfo("{} not listen", port);
                nobodyListens = true;
                break;
            case PortListener::Ours:
                KVLogInfo("{} is current process listened", port);
                break;
            case PortListener::Another:
                KVLogInfo("{} isn't current process listened", port);
                break;
        }
    }
    if (nobodyListens) restartAirPlayServer();
}

// Stops and destroys the old server before creating the next, so that its ports can be bound
// again. No further check is scheduled, so a port that stays unheard does not cause a restart
// loop.
void ReceiverService::restartAirPlayServer() {
    seams_.service.stop(mServer_);
    seams_.service.destroy(mServer_);
    mServer_ = seams_.service.init(ifpCallBack_.get());
    seams_.service.start(mServer_);
}

int ReceiverService::acceptPeer(void* user, const char* senderIp) {
    return serviceOf(user)->acceptsSender(senderIp) ? 1 : 0;
}

bool ReceiverService::acceptsSender(const char* senderIp) const {
    // A missing address is refused before the preference is looked at, so even "any sender" needs
    // one.
    if (!senderIp) return false;
    if (acceptAnySender_) return true;
    const DevicePtr receiver = KavoraGlobal::getChoseDevice();
    // With no chosen device, or one without an address, nobody matches. The comparison is on text,
    // so both sides must spell the address the same way.
    return receiver && !receiver->mHostIp().isEmpty() &&
           receiver->mHostIp() == QLatin1String(senderIp);
}

void ReceiverService::on_video(int stream, const unsigned char* data, uint32_t length, int flag,
                               void* user, const char* senderIp) {
    ReceiverService* self = serviceOf(user);
    if (!senderIp) return;
    if (stream == kScreenStream) {
        if (self->h264Decoder_)
            self->h264Decoder_->decodeFrameData(data, length, flag, QString::fromLatin1(senderIp));
    } else if (stream == kCameraStream) {
        // Loaded once from the atomic, so the null test and the call use the same pointer even if
        // setByomManager() runs in between.
        BYOMManager* bridge = self->byomManager_;
        if (bridge && self->acceptsSender(senderIp))
            bridge->decodeCameraFrame(data, length, static_cast<std::int8_t>(flag),
                                      QString::fromLatin1(senderIp));
    }
}

void ReceiverService::on_preview_exit(const char* senderIp, void* user) {
    ReceiverService* self = serviceOf(user);
    if (self->h264Decoder_ && self->acceptsSender(senderIp))
        self->h264Decoder_->exitPreviewForAbnormalBySelf();
}

namespace {

// The receiver's announced format, with 44100 Hz, two channels and 16 bits for what it left at 0.
PcmFormat withDefaults(PcmFormat format) {
    // Zero or a negative rate counts as not announced: a rate of 0, 0 channels and 16 bits become
    // 44100, 2 and 16.
    if (format.sampleRate <= 0) format.sampleRate = 44100;
    if (format.channelsPerFrame == 0) format.channelsPerFrame = 2;
    if (format.bitsPerChannel == 0) format.bitsPerChannel = 16;
    return format;
}

}  // namespace

void* ReceiverService::on_audio_init(void* user, void*, int bitsPerSample, int channels,
                                     int sampleRate, const char* senderIp, int codec) {
    ReceiverService* self = serviceOf(user);
    if (codec == kMicrophoneCodec) {
        BYOMManager* bridge = self->byomManager_;
        if (bridge && self->acceptsSender(senderIp)) bridge->resetResampleValue();
    } else if (codec == kReceiverAudioCodec && senderIp) {
        PcmFormat format;
        format.sampleRate = sampleRate;
        // Negative values are raised to 0 before the cast, which would otherwise wrap them to huge
        // numbers; withDefaults() then treats the 0 as not announced.
        format.channelsPerFrame = static_cast<std::uint32_t>(std::max(channels, 0));
        format.bitsPerChannel = static_cast<std::uint32_t>(std::max(bitsPerSample, 0));
        std::unique_ptr<PreviewAudioPlayer> player;
        // The player is made before the lock is taken, so a slow sound output does not hold up
        // another audio callback.
        if (KavoraGlobal::getIsPlayHostPreviewAudio() && self->seams_.makeAudioPlayer &&
            self->acceptsSender(senderIp))
            player = self->seams_.makeAudioPlayer(withDefaults(format));
        // This guard ends with the branch; the mutex is not recursive, so it must be released
        // before the guard below locks it again.
        std::lock_guard guard(self->streamPlayerLock_);
        // Stored as announced, zeros included, even when no player was made: on_audio_data() may
        // need it to create one later. Without a new player the previous one stays.
        self->receiverAudio_ = format;
        if (player) self->streamPlayer_ = std::move(player);
    }
    // The handle is only handed back to us, and never looked at.
    std::lock_guard guard(self->streamPlayerLock_);
    return self->streamPlayer_.get();
}

void ReceiverService::on_audio_data(void* user, void*, void*, const char* senderIp,
                                    const unsigned char* data, int length, int codec) {
    ReceiverService* self = serviceOf(user);
    if (codec == kMicrophoneCodec) {
        BYOMManager* bridge = self->byomManager_;
        // Rejected packets return before the counter, so only forwarded ones count. A length of 0
        // is still forwarded.
        if (!bridge || !self->acceptsSender(senderIp) || !data || length < 0) return;
        // Tested before the increment: counting from 0, the 502nd packet sees 501 and is logged,
        // and the reset makes the next log come 501 packets later.
        if (self->microphonePackets_ > kMicrophoneLogEvery) {
            KVSysLog("------------receive buffer len = {}", length);
            self->microphonePackets_ = 0;
        }
        ++self->microphonePackets_;
        bridge->sendAudioData(QByteArray(reinterpret_cast<const char*>(data), length));
    } else if (codec == kReceiverAudioCodec) {
        // Played only while the switch is on (never, in this application): then the first packet
        // ends the player.
        std::lock_guard guard(self->streamPlayerLock_);
        // The switch is read for each packet, so turning it on in the middle of a stream creates a
        // player from the last announced format.
        if (KavoraGlobal::getIsPlayHostPreviewAudio()) {
            if (!data || length <= 0 || !self->acceptsSender(senderIp)) return;
            if (!self->streamPlayer_ && self->seams_.makeAudioPlayer)
                self->streamPlayer_ =
                    self->seams_.makeAudioPlayer(withDefaults(self->receiverAudio_));
            if (self->streamPlayer_)
                self->streamPlayer_->play(QByteArray(reinterpret_cast<const char*>(data), length));
        } else if (self->streamPlayer_) {
            self->streamPlayer_->stop();
            self->streamPlayer_.reset();
        }
    }
}

void ReceiverService::on_audio_stop(void* user, void*, void*, const char*, int) {
    ReceiverService* self = serviceOf(user);
    std::lock_guard guard(self->streamPlayerLock_);
    // Stops the player but keeps the object, so a later packet can call play() on it and a later
    // stream start can replace it.
    if (self->streamPlayer_) self->streamPlayer_->stop();
}

}  // namespace kavora
