#pragma once
// The virtual extended display of a cast: a 2560 x 1600 screen beside the real one, made through
// a VirtualDisplayProvider. It tells when the display server has switched this display on; a
// notice about any other display does not count.
#include <QRect>
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>

namespace kavora {

class VirtualDisplayProvider;

inline constexpr int kVirtualDisplayWidth = 2560;
inline constexpr int kVirtualDisplayHeight = 1600;

class KVVirtualExtendDisplay {
public:
    explicit KVVirtualExtendDisplay(std::unique_ptr<VirtualDisplayProvider> provider);
    ~KVVirtualExtendDisplay();
    KVVirtualExtendDisplay(const KVVirtualExtendDisplay&) = delete;
    KVVirtualExtendDisplay& operator=(const KVVirtualExtendDisplay&) = delete;

    // Makes the display unless one exists; apply brings it online. False (logged, the reason in
    // lastError) when it cannot be made.
    bool create(bool apply);
    void destory();
    bool isCreateSucceed() const { return isCreateSucceed_; }
    // 0 while none is made.
    std::uint32_t getKVVirtualExtendDisplayId() const;
    // Where it lies on the screen; empty while none is made.
    QRect rect() const;
    // Whether this display has been switched on since it was made.
    bool isEnableGetFrame() const { return enabled_->load(); }
    QString lastError() const { return lastError_; }

private:
    std::unique_ptr<VirtualDisplayProvider> provider_;
    bool isCreateSucceed_ = false;
    // Shared with the provider's handler, which may run on another thread; a notice from an
    // earlier display (another generation) does not count.
    struct Flag {
        std::atomic<bool> enabled{false};
        std::atomic<std::uint64_t> generation{0};
        std::atomic<std::uint32_t> displayId{0};
        bool load() const { return enabled.load(); }
    };
    std::shared_ptr<Flag> enabled_ = std::make_shared<Flag>();
    QString lastError_;
};

}  // namespace kavora
