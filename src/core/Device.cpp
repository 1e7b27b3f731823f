/*
 * Implements a record that threads share by locking its mutex around each field access. Getters
 * return copies, so a caller holds no reference into the record once the lock is released. Two
 * separate getter calls are not one snapshot; copying the whole record is.
 */
#include "core/Device.h"

namespace kavora {

// The mutex cannot be copied, so the new record starts with its own and default fields, then
// assigns under both locks.
Device::Device(const Device& other) {
    *this = other;
}

Device& Device::operator=(const Device& other) {
    // Without this test, self-assignment would lock one mutex twice.
    if (this == &other) return *this;
    // Takes both locks without deadlock, even when a = b and b = a run at once.
    std::scoped_lock guard(lock_, other.lock_);
    mDevicename_ = other.mDevicename_;
    mHostIp_ = other.mHostIp_;
    mPort_ = other.mPort_;
    mServer_features_ = other.mServer_features_;
    mFps_ = other.mFps_;
    mUnReg_ = other.mUnReg_;
    return *this;
}

#define KAVORA_DEVICE_FIELD(Type, getter, setter) \
    Type Device::getter() const {                 \
        std::lock_guard guard(lock_);             \
        return getter##_;                         \
    }                                             \
    void Device::setter(const Type& value) {      \
        std::lock_guard guard(lock_);             \
        getter##_ = value;                        \
    }

KAVORA_DEVICE_FIELD(QString, mDevicename, setMDevicename)
KAVORA_DEVICE_FIELD(QString, mHostIp, setMHostIp)
#undef KAVORA_DEVICE_FIELD

#define KAVORA_DEVICE_VALUE(Type, getter, setter) \
    Type Device::getter() const {                 \
        std::lock_guard guard(lock_);             \
        return getter##_;                         \
    }                                             \
    void Device::setter(Type value) {             \
        std::lock_guard guard(lock_);             \
        getter##_ = value;                        \
    }

KAVORA_DEVICE_VALUE(std::int64_t, mPort, setMPort)
KAVORA_DEVICE_VALUE(std::int64_t, mServer_features, setMServer_features)
KAVORA_DEVICE_VALUE(std::int64_t, mFps, setMFps)
KAVORA_DEVICE_VALUE(bool, mUnReg, setMUnReg)
#undef KAVORA_DEVICE_VALUE

}  // namespace kavora
