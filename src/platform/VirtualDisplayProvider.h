#pragma once
// A virtual screen beside the real one that exists while a cast runs: windows can be moved onto
// it, and the cast captures its rectangle. It reports itself enabled once the display server has
// switched it on.
#include <QRect>
#include <QString>
#include <cstdint>
#include <functional>

namespace kavora {

// The name the virtual screen carries for the display server and its settings.
inline constexpr char kVirtualDisplayName[] = "Kavora Virtual Display";

class VirtualDisplayProvider {
public:
    virtual ~VirtualDisplayProvider() = default;
    // Makes the screen (width x height); apply brings it online. False, with *error set, when
    // the display server cannot make it.
    virtual bool create(int width, int height, bool apply, QString* error) = 0;
    virtual void destroy() = 0;
    // 0 while no screen exists.
    virtual std::uint32_t displayId() const = 0;
    // Root-window pixels; empty while no screen exists.
    virtual QRect rect() const = 0;
    // Called (on any thread) each time this provider's own screen is switched on.
    virtual void setEnabledHandler(std::function<void()> handler) = 0;
};

}  // namespace kavora
