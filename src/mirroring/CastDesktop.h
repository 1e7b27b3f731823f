#pragma once
// What a cast needs of this desktop: the screen, the virtual display and the encoder of the
// video half, synthetic input for remote control, and the display kept awake while it runs. The
// application makes it from its platform bundle; a part left empty is missing (capture cannot
// start, remote control drops every record, the display may sleep).
#include <QString>
#include <functional>
#include <memory>

#include "mirroring/VideoSessionEnvironment.h"
#include "platform/DisplaySleepInhibitor.h"
#include "platform/InputInjector.h"

namespace kavora {

struct CastDesktop {
    VideoSessionEnvironment video;
    // The desktop's input; none, with the reason in *error, when it takes no synthetic input.
    std::function<std::unique_ptr<InputInjector>(QString* error)> makeInputInjector;
    // Keeps the display awake while the object lives; none, with the reason in *error, when that
    // cannot be had.
    std::function<std::unique_ptr<DisplaySleepInhibitor>(QString* error)> keepDisplayAwake;
};

}  // namespace kavora
