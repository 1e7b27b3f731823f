#pragma once
// What a video session needs of the machine, as replaceable parts: the screen, the virtual
// display and the encoder. standard() gives the X11 and libavcodec ones.
#include <QRect>
#include <QString>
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

    // On the X display named by $KAVORA_CAPTURE_DISPLAY, else $DISPLAY.
    static VideoSessionEnvironment standard();
    static VideoSessionEnvironment forX11Display(const QString& displayName);
};

}  // namespace kavora
