#pragma once
// The update checker and installer. Replies are handled on the main thread.
#include <memory>

namespace kavora {

class UpdateController {
public:
    virtual ~UpdateController() = default;
    // fromType 0 at start-up, 1 from the About window. A start-up reply with an update to offer
    // posts "app_popUpdateDialog" with the update text.
    virtual void getSoftwareUpdate(int fromType) = 0;
    // Downloads and installs the package named by the last reply.
    virtual void UpdateSoftware() = 0;
};

// The controller that asks the update service (HttpUpdateController).
std::unique_ptr<UpdateController> makeUpdateController();

}  // namespace kavora
