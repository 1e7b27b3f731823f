#pragma once
// The system's sleep, as the application hears of it: told just before the machine sleeps and
// again once it woke, on the main thread, for as long as the object lives.
#include <functional>

namespace kavora {

class SleepSource {
public:
    // true: the machine is about to sleep; false: it woke.
    using Handler = std::function<void(bool sleeping)>;
    virtual ~SleepSource() = default;
};

// The names under which the application posts these events on the default notification centre
// (no object), for the parts that act on them.
inline constexpr char kSystemWillSleep[] = "systemWillSleep";
inline constexpr char kSystemDidWake[] = "systemDidWake";

}  // namespace kavora
