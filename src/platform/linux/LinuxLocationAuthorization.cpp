/*
 * Answers each authorization query with the constant kAuthorized, asking nothing of the system and
 * keeping no state.
 */
#include "platform/linux/LinuxPlatform.h"

namespace kavora {
namespace {

class LinuxLocationAuthorization : public LocationAuthorizationSource {
public:
    int authorizationStatus() override { return kAuthorized; }
};

}  // namespace

std::unique_ptr<LocationAuthorizationSource> makeLinuxLocationAuthorization() {
    return std::make_unique<LinuxLocationAuthorization>();
}

}  // namespace kavora
