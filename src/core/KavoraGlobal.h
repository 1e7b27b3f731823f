#pragma once
// Process-wide state shared by the subsystems: the receiver being connected and how it was
// reached, the receiver's capabilities and session values as last reported, the cast, pause,
// preview and waiting-room flags, facts about this machine and the three labelled queues (the
// main window and its screens are held in widgets/KavoraGlobalWindows.h).
//
// Every value may be read and written from any thread: scalars are atomics, texts and records
// are swapped whole under a lock.
#include <QString>
#include <cstdint>
#include <memory>

#include "core/Device.h"

namespace kavora {

class H264Decoder;
class SerialQueue;

// Posted (no object) whenever setIsCasting changes the casting flag; userInfo "casting": bool.
inline constexpr char kKavoraCastingStateChanged[] = "KavoraCastingStateChanged";

namespace KavoraGlobal {

// Receiver and connection.
void setTempChoseDevice(DevicePtr device);
DevicePtr getTempChoseDevice();
void setChoseDevice(DevicePtr device);
DevicePtr getChoseDevice();
void setChoseDeviceName(const QString& name);  // renames the chosen receiver; none: nothing
void setIsConnecting(bool value);
bool getIsConnecting();
void setIsFirstSearchDevice(bool value);
bool getIsFirstSearchDevice();
void setIsConnectByIp(bool value);
bool getIsConnectByIp();
void setIsConnectByPin(bool value);
bool getIsConnectByPin();
// Whether the receiver being connected was reached by the automatic connection after the first
// search, not by the user's choice (every attempt the user starts clears it).
void setIsAutoConnect(bool value);
bool getIsAutoConnect();
void setConnectPin(const QString& pin);
QString getConnectPin();
void setIsWindowReceiver(bool value);
bool getIsWindowReceiver();
void setIsTvVersion(bool value);
bool getIsTvVersion();
void setTelmAtvVersion(std::int64_t value);
std::int64_t getTelmAtvVersion();
void setIsSupportHostPreviewV2(std::int64_t featureWord);  // stores bit 21
bool getIsSupportHostPreviewV2();
void setIsSupportMasterCon(bool value);
bool getIsSupportMasterCon();
void setServerVersionCode(std::int64_t value);
std::int64_t getServerVersionCode();

// Feature-word tests.
bool isSupportMasterCon(std::int64_t featureWord);  // bit 20
bool judgeTelmAtv(std::int64_t featureWord);        // bit 24; stores nothing

// The receiver's session values, as reported on the session-control channel.
void setCastMode(std::int64_t value);
std::int64_t getCastMode();
void setMultiScreen(std::int64_t value);
std::int64_t getMultiScreen();
void setMirrorMode(std::int64_t value);
std::int64_t getMirrorMode();
void setCastState(std::int64_t value);
std::int64_t getCastState();
void setServerRotation(std::int64_t value);
std::int64_t getServerRotation();
void setServerPlatform(const QString& value);
QString getServerPlatform();
void setIsSafeMode(bool value);
bool getIsSafeMode();
void setSharedFilePath(const QString& path);
QString getSharedFilePath();

// Back to their start values when a session ends, so that the next session never acts on the
// last receiver's rules: the Telm variant, cast mode, mirror mode, cast state, multi-screen.
void resetSessionValues();

// Session flags.
void setIsCasting(bool value);  // also posts kKavoraCastingStateChanged
bool getIsCasting();
void setIsRecasting(bool value);
bool getIsRecasting();
void setIsPauseCast(bool value);
bool getIsPauseCast();
void setIsWaitingRoomState(bool value);
bool getIsWaitingRoomState();
void setIsHostPreview(bool value);
bool getIsHostPreview();
void setIsAnnotation(bool value);  // only the DRAW command sets it
bool getIsAnnotation();
void setCastSourceType(std::int64_t value);  // 0 the main screen, 1 a virtual extended display
std::int64_t getCastSourceType();
void setVirtualDisplayID(std::uint32_t value);
std::uint64_t getVirtualDisplayID();
void setByomState(std::int64_t value);  // -1 unavailable, 0 off, 1 on
std::int64_t getByomState();

// This machine and the application.
// The output that casting switched away from: a PulseAudio sink name (empty: none saved).
void setDefaultAudioId(const QString& sinkName);
QString getDefaultAudioId();
void setLanguage(const QString& language);
QString getLanguage();
void setMacCpuChipBrand(const QString& brand);  // "Apple", "Intel" or "unknow"
QString getMacCpuChipBrand();
void setH264Decoder(std::shared_ptr<H264Decoder> decoder);
std::shared_ptr<H264Decoder> getH264Decoder();
// Playback of the receiver's sound during host preview; off, and nothing in the application
// switches it on.
void setIsPlayHostPreviewAudio(bool value);
bool getIsPlayHostPreviewAudio();
bool getIsPPTSlideShow();  // nothing sets it: always false

// Queues, created at start-up; each creator replaces the queue made before.
void createDatabaseQueue();
std::shared_ptr<SerialQueue> getDatabaseQueue();
void createPingQueue();
std::shared_ptr<SerialQueue> getPingQueue();
void createCaptureQueue();
std::shared_ptr<SerialQueue> getCaptureQueue();
// Drops the queues (at exit and between tests).
void releaseQueues();

// Every value back to its start (tests).
void resetForTesting();

}  // namespace KavoraGlobal
}  // namespace kavora
