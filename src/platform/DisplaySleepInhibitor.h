#pragma once
// Keeps the display from blanking and locking while a cast runs: the inhibitor holds as long as
// the object lives and is released once, when it goes.

namespace kavora {

class DisplaySleepInhibitor {
public:
    virtual ~DisplaySleepInhibitor() = default;
};

}  // namespace kavora
