#pragma once
// What a video session needs of the machine, as replaceable parts: the screen, the virtual
// display and the encoder. The application's platform bundle makes them; tests hand in fakes.
#include <QRect>
#include <functional>
#include <memory>
#include <optional>

#include "platform/ScreenSource.h"
#include "platform/VideoEncoder.h"
#include "platform/VirtualDisplayProvider.h"

namespace kavora {

struct VideoSessionEnvironment {
    std::function<std::unique_ptr<ScreenSource>()> makeScreenSource;
    // The main screen's rectangle in root-window pixels; none when there is no screen.
    std::function<std::optional<QRect>()> mainScreenRect;
    std::function<std::unique_ptr<VirtualDisplayProvider>()> makeVirtualDisplayProvider;
    std::function<std::unique_ptr<VideoEncoder>(const VideoEncoderConfig&)> makeEncoder;
};

}  // namespace kavora
