/*
 * Builds the functions through which a video session gets its screen, virtual display and encoder
 * on an X11 desktop; each lambda works on the display named when the set was built, and nothing is
 * opened until one is called.
 */
#include "mirroring/VideoSessionEnvironment.h"

#include "core/Logger.h"
#include "mirroring/CaptureDisplay.h"

namespace kavora {

VideoSessionEnvironment VideoSessionEnvironment::standard() {
    return forX11Display(captureDisplayName());
}

VideoSessionEnvironment VideoSessionEnvironment::forX11Display(const QString& displayName) {
    VideoSessionEnvironment env;
    env.makeScreenSource = [displayName] { return makeX11ScreenSource(displayName); };
    env.mainScreenRect = [displayName] { return x11PrimaryMonitorRect(displayName); };
    env.makeVirtualDisplayProvider = [displayName] {
        return makeX11VirtualDisplayProvider(displayName);
    };
    env.makeEncoder = [](const VideoEncoderConfig& config) {
        QString error;
        std::unique_ptr<VideoEncoder> encoder = makeVideoEncoder(config, &error);
        // The null encoder is still returned after logging, so the caller has to check for it.
        if (!encoder)
            KVLogError("no H.264 encoder for {} x {}: {}", config.width, config.height, error);
        return encoder;
    };
    return env;
}

}  // namespace kavora
