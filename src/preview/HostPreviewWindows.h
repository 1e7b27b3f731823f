#pragma once
// The receiver-screen windows of one session, chosen by the receiver's screen rotation: the
// landscape window (HostPreviewWindowController) for 0 and 180 degrees, the portrait one
// (VerticalHostPreviewWindowController) for 90 and 270, at most one of each. The session keeps
// them here; the cast control opens them and swaps them when the receiver turns, the session
// closes them, brings them forward and lets go of both when one reports its close
// ("ifpWindowWillClose"). Main thread only.
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace kavora {

class HostPreviewWindowController;

class HostPreviewWindows {
public:
    // Makes the landscape (false) or the portrait (true) window.
    using MakeWindow = std::function<std::unique_ptr<HostPreviewWindowController>(bool portrait)>;
    static MakeWindow standardWindows();

    explicit HostPreviewWindows(MakeWindow make = standardWindows());
    ~HostPreviewWindows();
    HostPreviewWindows(const HostPreviewWindows&) = delete;
    HostPreviewWindows& operator=(const HostPreviewWindows&) = delete;

    // Whether a rotation takes the portrait window; none for a rotation other than 0, 90, 180
    // and 270 degrees.
    static std::optional<bool> isPortrait(std::int64_t rotation);

    // The window held for the orientation, or none.
    HostPreviewWindowController* window(bool portrait) const;
    // Makes the window of the orientation anew (the one held before goes), shows it and starts
    // the preview of the receiver at ip.
    void open(bool portrait, const QString& ip);
    // Closes the window of the orientation and lets go of it; it goes once the current event
    // has been handled (it may be the one closing).
    void closeAndDrop(bool portrait);
    // The window comes forward when it is hidden.
    void showIfHidden(bool portrait);
    // The window that fits the rotation to the front, and focused too when focus is set; for
    // another rotation only logText is logged.
    void bringToFront(std::int64_t rotation, bool focus, const char* logText);
    // Closes both windows that exist; each reports its close.
    void closeAll();
    // Lets go of both (a window reported its close).
    void releaseAll();
    // After a lost connection to the receiver: the landscape window when it shows, else the
    // portrait one, opens its own command connection to host again when that is not connected,
    // and asks for the receiver's screen again.
    void reconnect(const QString& host);

private:
    std::unique_ptr<HostPreviewWindowController>& slot(bool portrait) {
        return portrait ? portrait_ : landscape_;
    }

    MakeWindow make_;
    std::unique_ptr<HostPreviewWindowController> landscape_;
    std::unique_ptr<HostPreviewWindowController> portrait_;
};

}  // namespace kavora
