#pragma once
// The keep-aspect-ratio preference ("kKeepScreenRatioKey").
#include <cstdint>

namespace kavora {

class settings {
public:
    settings() = delete;
    // At the first start: a value of 0 (or none) becomes 1.
    static void initKeepAspectValue();
    static std::int64_t getKeepAspectValue();
    static void setKeepAspectValue(std::int64_t value);
};

}  // namespace kavora
