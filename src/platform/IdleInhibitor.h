#pragma once
// Keeps the machine from idle-sleeping: the inhibitor holds as long as the object lives.

namespace kavora {

class IdleInhibitor {
public:
    virtual ~IdleInhibitor() = default;
};

}  // namespace kavora
