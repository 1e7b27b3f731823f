#pragma once
// A receiver as found by discovery, typed as an address, or derived from a PIN. Records are
// shared by reference (the list's entry, the connect attempt and the chosen receiver may be one
// object), and several threads read them, so every field is read and written under the record's
// own lock.
#include <QString>
#include <cstdint>
#include <memory>
#include <mutex>

namespace kavora {

class Device {
public:
    Device() = default;
    Device(const Device& other);
    Device& operator=(const Device& other);

    QString mDevicename() const;
    void setMDevicename(const QString& name);
    QString mHostIp() const;
    void setMHostIp(const QString& ip);
    std::int64_t mPort() const;
    void setMPort(std::int64_t port);
    std::int64_t mServer_features() const;
    void setMServer_features(std::int64_t features);
    std::int64_t mFps() const;
    void setMFps(std::int64_t fps);
    bool mUnReg() const;
    void setMUnReg(bool unReg);

private:
    mutable std::mutex lock_;
    QString mDevicename_;
    QString mHostIp_;
    std::int64_t mPort_ = 0;
    std::int64_t mServer_features_ = 0;
    std::int64_t mFps_ = 0;
    bool mUnReg_ = false;
};

using DevicePtr = std::shared_ptr<Device>;

// Feature word bits, as the receiver states them (bit n is (word >> n) & 1).
namespace FeatureBit {
inline constexpr int kPasswordRequired = 6;
inline constexpr int kFullReceiver = 8;  // clear: a TV edition, to which casting is refused
inline constexpr int kWindowsReceiver = 9;
inline constexpr int kMasterControl = 20;
inline constexpr int kHostPreviewV2 = 21;
inline constexpr int kTelmVariant = 24;
}  // namespace FeatureBit

constexpr bool featureBit(std::int64_t word, int bit) {
    return ((word >> bit) & 1) != 0;
}

}  // namespace kavora
