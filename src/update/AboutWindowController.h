#pragma once
// The About window: the application's name and version, and its update, privacy and agreement
// buttons. One controller per process.
namespace kavora {

class AboutWindowController {
public:
    // The process's About window (AboutWindow), made on first use on the main thread.
    static AboutWindowController& sharedInteractionTipWindow();
    virtual ~AboutWindowController() = default;
    virtual void showWindow() = 0;
};

}  // namespace kavora
