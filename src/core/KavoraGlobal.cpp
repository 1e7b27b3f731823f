#include "core/KavoraGlobal.h"

#include <QVariantMap>
#include <atomic>
#include <mutex>

#include "core/Logger.h"
#include "platform/NotificationCenter.h"
#include "platform/SerialQueue.h"

namespace kavora::KavoraGlobal {
namespace {

// A value that is replaced whole; readers get a copy of either the old or the new value.
template <typename T>
class Guarded {
public:
    explicit Guarded(T initial = T()) : value_(std::move(initial)) {}
    // For a shared pointer the copy is of the pointer: the caller keeps the object alive even if
    // the value is replaced meanwhile, but shares the object itself with other holders.
    T get() const {
        std::lock_guard guard(lock_);
        return value_;
    }
    void set(T value) {
        std::lock_guard guard(lock_);
        // The previous value is let go while the lock is held. If that destroys an object, its
        // destructor must not use this same wrapper, because the mutex is not recursive.
        value_ = std::move(value);
    }

private:
    mutable std::mutex lock_;
    T value_;
};

struct State {
    Guarded<DevicePtr> tempChoseDevice;
    Guarded<DevicePtr> choseDevice;
    std::atomic<bool> isConnecting{false};
    std::atomic<bool> isFirstSearchDevice{false};
    std::atomic<bool> isConnectByIp{false};
    std::atomic<bool> isConnectByPin{false};
    std::atomic<bool> isAutoConnect{false};
    Guarded<QString> connectPin;
    std::atomic<bool> isWindowReceiver{false};
    std::atomic<bool> isTvVersion{false};
    std::atomic<std::int64_t> telmAtvVersion{0};
    std::atomic<bool> isSupportHostPreviewV2{false};
    std::atomic<bool> isSupportMasterCon{false};
    // Here -1 marks a version that has not been set, which keeps it apart from a stored 0.
    std::atomic<std::int64_t> serverVersionCode{-1};

    std::atomic<std::int64_t> castMode{0};
    std::atomic<std::int64_t> multiScreen{0};
    std::atomic<std::int64_t> mirrorMode{0};
    std::atomic<std::int64_t> castState{0};
    std::atomic<std::int64_t> serverRotation{0};
    Guarded<QString> serverPlatform;
    std::atomic<bool> isSafeMode{false};
    std::atomic<bool> isPlayHostPreviewAudio{false};
    Guarded<QString> sharedFilePath;

    // The values in this group outlive resetSessionValues; whoever ends a cast resets them through
    // their own setters.
    std::atomic<bool> isCasting{false};
    std::atomic<bool> isRecasting{false};
    std::atomic<bool> isPauseCast{false};
    std::atomic<bool> isWaitingRoomState{false};
    std::atomic<bool> isHostPreview{false};
    std::atomic<bool> isAnnotation{false};
    std::atomic<std::int64_t> castSourceType{0};
    std::atomic<std::uint32_t> virtualDisplayID{0};
    std::atomic<std::int64_t> byomState{0};

    Guarded<QString> defaultAudioId;
    Guarded<QString> language;
    Guarded<QString> macCpuChipBrand;
    Guarded<std::shared_ptr<H264Decoder>> h264Decoder;

    // The queues start as null, and are null again after releaseQueues.
    Guarded<std::shared_ptr<SerialQueue>> databaseQueue;
    Guarded<std::shared_ptr<SerialQueue>> pingQueue;
    Guarded<std::shared_ptr<SerialQueue>> captureQueue;
};

// Built on the first call, which C++ makes safe between threads, so code that runs during static
// initialisation can use it too.
State& state() {
    static State s;
    return s;
}

}  // namespace

void setTempChoseDevice(DevicePtr device) {
    state().tempChoseDevice.set(std::move(device));
}
DevicePtr getTempChoseDevice() {
    return state().tempChoseDevice.get();
}
void setChoseDevice(DevicePtr device) {
    state().choseDevice.set(std::move(device));
}
DevicePtr getChoseDevice() {
    return state().choseDevice.get();
}
void setChoseDeviceName(const QString& name) {
    if (DevicePtr device = getChoseDevice()) device->setMDevicename(name);
}
void setIsConnecting(bool value) {
    state().isConnecting = value;
}
bool getIsConnecting() {
    return state().isConnecting;
}
void setIsFirstSearchDevice(bool value) {
    state().isFirstSearchDevice = value;
}
bool getIsFirstSearchDevice() {
    return state().isFirstSearchDevice;
}
void setIsConnectByIp(bool value) {
    state().isConnectByIp = value;
}
bool getIsConnectByIp() {
    return state().isConnectByIp;
}
void setIsConnectByPin(bool value) {
    state().isConnectByPin = value;
}
bool getIsConnectByPin() {
    return state().isConnectByPin;
}
void setIsAutoConnect(bool value) {
    state().isAutoConnect = value;
}
bool getIsAutoConnect() {
    return state().isAutoConnect;
}
void setConnectPin(const QString& pin) {
    state().connectPin.set(pin);
}
QString getConnectPin() {
    return state().connectPin.get();
}
void setIsWindowReceiver(bool value) {
    state().isWindowReceiver = value;
}
bool getIsWindowReceiver() {
    return state().isWindowReceiver;
}
void setIsTvVersion(bool value) {
    state().isTvVersion = value;
}
bool getIsTvVersion() {
    return state().isTvVersion;
}
void setTelmAtvVersion(std::int64_t value) {
    state().telmAtvVersion = value;
}
std::int64_t getTelmAtvVersion() {
    return state().telmAtvVersion;
}
void setIsSupportHostPreviewV2(std::int64_t featureWord) {
    KVSysLog(" judgeIsSupportHostpreviewV2 feature:{}", featureWord);
    state().isSupportHostPreviewV2 = featureBit(featureWord, FeatureBit::kHostPreviewV2);
}
bool getIsSupportHostPreviewV2() {
    return state().isSupportHostPreviewV2;
}
void setIsSupportMasterCon(bool value) {
    state().isSupportMasterCon = value;
}
bool getIsSupportMasterCon() {
    return state().isSupportMasterCon;
}
void setServerVersionCode(std::int64_t value) {
    state().serverVersionCode = value;
}
std::int64_t getServerVersionCode() {
    return state().serverVersionCode;
}

// Decodes the word without storing anything; the result reaches the shared state only through
// setIsSupportMasterCon. A word of 0x100000 gives true.
bool isSupportMasterCon(std::int64_t featureWord) {
    return featureBit(featureWord, FeatureBit::kMasterControl);
}
// Tests bit 24, so 0x1000000 gives true. The stored version number is a separate value that this
// leaves alone.
bool judgeTelmAtv(std::int64_t featureWord) {
    KVSysLog(" judgeTelmAtvVersion feature:{}", featureWord);
    return featureBit(featureWord, FeatureBit::kTelmVariant);
}

void setCastMode(std::int64_t value) {
    state().castMode = value;
}
std::int64_t getCastMode() {
    return state().castMode;
}
void setMultiScreen(std::int64_t value) {
    state().multiScreen = value;
}
std::int64_t getMultiScreen() {
    return state().multiScreen;
}
void setMirrorMode(std::int64_t value) {
    state().mirrorMode = value;
}
std::int64_t getMirrorMode() {
    return state().mirrorMode;
}
void setCastState(std::int64_t value) {
    state().castState = value;
}
std::int64_t getCastState() {
    return state().castState;
}
void setServerRotation(std::int64_t value) {
    state().serverRotation = value;
}
std::int64_t getServerRotation() {
    return state().serverRotation;
}
void setServerPlatform(const QString& value) {
    state().serverPlatform.set(value);
}
QString getServerPlatform() {
    return state().serverPlatform.get();
}
void setIsSafeMode(bool value) {
    state().isSafeMode = value;
}
bool getIsSafeMode() {
    return state().isSafeMode;
}
void setSharedFilePath(const QString& path) {
    state().sharedFilePath.set(path);
}
QString getSharedFilePath() {
    return state().sharedFilePath.get();
}

// Zeroes five values one after another, not as one step, so a thread reading meanwhile may see
// some old and some new. Rotation, platform, safe mode, the server version and the chosen devices
// keep their values.
void resetSessionValues() {
    state().telmAtvVersion = 0;
    state().castMode = 0;
    state().mirrorMode = 0;
    state().castState = 0;
    state().multiScreen = 0;
}

void setIsCasting(bool value) {
    // The exchange stores the new value and returns the old one in a single step, so when two
    // threads set true at once just one of them sees a change and posts. Setting true twice in a
    // row posts once.
    const bool before = state().isCasting.exchange(value);
    // Posted after the store, so an observer that calls getIsCasting does not read the value from
    // before this change.
    if (before != value)
        NotificationCenter::defaultCenter().post(kKavoraCastingStateChanged, {},
                                                 {{QStringLiteral("casting"), value}});
}
bool getIsCasting() {
    return state().isCasting;
}
void setIsRecasting(bool value) {
    state().isRecasting = value;
}
bool getIsRecasting() {
    return state().isRecasting;
}
void setIsPauseCast(bool value) {
    state().isPauseCast = value;
}
bool getIsPauseCast() {
    return state().isPauseCast;
}
void setIsWaitingRoomState(bool value) {
    state().isWaitingRoomState = value;
}
bool getIsWaitingRoomState() {
    return state().isWaitingRoomState;
}
void setIsHostPreview(bool value) {
    state().isHostPreview = value;
}
bool getIsHostPreview() {
    return state().isHostPreview;
}
void setIsAnnotation(bool value) {
    state().isAnnotation = value;
}
bool getIsAnnotation() {
    return state().isAnnotation;
}
void setCastSourceType(std::int64_t value) {
    state().castSourceType = value;
}
std::int64_t getCastSourceType() {
    return state().castSourceType;
}
void setVirtualDisplayID(std::uint32_t value) {
    state().virtualDisplayID = value;
}
// The 32-bit identifier is widened without change; 0 is the value before one is set and after a
// reset.
std::uint64_t getVirtualDisplayID() {
    return state().virtualDisplayID.load();
}
void setByomState(std::int64_t value) {
    state().byomState = value;
}
std::int64_t getByomState() {
    return state().byomState;
}

void setDefaultAudioId(const QString& sinkName) {
    state().defaultAudioId.set(sinkName);
}
QString getDefaultAudioId() {
    return state().defaultAudioId.get();
}
void setLanguage(const QString& language) {
    state().language.set(language);
}
QString getLanguage() {
    return state().language.get();
}
void setMacCpuChipBrand(const QString& brand) {
    state().macCpuChipBrand.set(brand);
}
QString getMacCpuChipBrand() {
    return state().macCpuChipBrand.get();
}
void setH264Decoder(std::shared_ptr<H264Decoder> decoder) {
    state().h264Decoder.set(std::move(decoder));
}
std::shared_ptr<H264Decoder> getH264Decoder() {
    return state().h264Decoder.get();
}
void setIsPlayHostPreviewAudio(bool value) {
    state().isPlayHostPreviewAudio = value;
}
bool getIsPlayHostPreviewAudio() {
    return state().isPlayHostPreviewAudio;
}
bool getIsPPTSlideShow() {
    return false;
}

// Each call makes a new queue and drops the reference to the previous one, which lives on while
// someone else still holds it. Tasks on the old and the new queue are then not ordered against
// each other.
void createDatabaseQueue() {
    state().databaseQueue.set(std::make_shared<SerialQueue>("com.KavoraPub.DatabaseQueue"));
}
std::shared_ptr<SerialQueue> getDatabaseQueue() {
    return state().databaseQueue.get();
}
void createPingQueue() {
    state().pingQueue.set(std::make_shared<SerialQueue>("com.KavoraPub.PingQueue"));
}
std::shared_ptr<SerialQueue> getPingQueue() {
    return state().pingQueue.get();
}
void createCaptureQueue() {
    state().captureQueue.set(std::make_shared<SerialQueue>("com.KavoraPub.CaptureQueue"));
}
std::shared_ptr<SerialQueue> getCaptureQueue() {
    return state().captureQueue.get();
}
// Drops this module's references; a queue ends when its last holder lets go. At exit main calls
// this after the sockets have been waited for and before the log shuts down. The getters return
// null from here on, until a queue is created again.
void releaseQueues() {
    state().databaseQueue.set(nullptr);
    state().pingQueue.set(nullptr);
    state().captureQueue.set(nullptr);
}

void resetForTesting() {
    State& s = state();
    s.tempChoseDevice.set(nullptr);
    s.choseDevice.set(nullptr);
    s.isConnecting = s.isFirstSearchDevice = s.isConnectByIp = s.isConnectByPin = false;
    s.isAutoConnect = false;
    s.connectPin.set({});
    s.isWindowReceiver = s.isTvVersion = s.isSupportHostPreviewV2 = s.isSupportMasterCon = false;
    s.telmAtvVersion = 0;
    s.serverVersionCode = -1;
    resetSessionValues();
    s.serverRotation = 0;
    s.serverPlatform.set({});
    s.isSafeMode = false;
    s.isPlayHostPreviewAudio = false;
    s.sharedFilePath.set({});
    s.isCasting = s.isRecasting = s.isPauseCast = s.isWaitingRoomState = false;
    s.isHostPreview = s.isAnnotation = false;
    s.castSourceType = 0;
    s.virtualDisplayID = 0;
    s.byomState = 0;
    s.defaultAudioId.set({});
    s.language.set({});
    s.macCpuChipBrand.set({});
    s.h264Decoder.set(nullptr);
    releaseQueues();
}

}  // namespace kavora::KavoraGlobal
