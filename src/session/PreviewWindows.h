#pragma once
// The receiver-screen windows of a session, opened for the receiver's rotation: the landscape
// window for 0 and 180 degrees, the portrait window for 90 and 270. A rotation change while the
// preview is open closes the window that no longer fits and opens the other one shortly after
// (the closed window's "ifpWindowWillClose" comes first and releases both, see
// releaseWindows). Main thread only.
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>

namespace kavora {

class HostPreviewWindowController;

class PreviewWindows : public QObject {
public:
    // Makes the landscape (false) or the portrait (true) window's controller.
    using Factory = std::function<std::unique_ptr<HostPreviewWindowController>(bool portrait)>;
    explicit PreviewWindows(Factory factory = {});
    ~PreviewWindows() override;

    // Opens the window for the receiver's current rotation and starts its preview.
    void startIfpOperator();
    void serverRotationChangedOperatePack(std::int64_t rotation);
    // "ifpWindowWillClose": both window controllers go.
    void releaseWindows();
    // Closes whichever windows exist.
    void closeWindows();

    // Set for a moment after a start; a receiver's close request is ignored meanwhile.
    bool isStartPreviewFlag() const { return isStartPreviewFlag_; }
    HostPreviewWindowController* hostPreviewWindowController() const { return landscape_.get(); }
    HostPreviewWindowController* verticalHostPreviewWindowController() const {
        return portrait_.get();
    }

private:
    void changeToHostPreview();
    void changeToVerticalHostPreview();
    void retire(std::unique_ptr<HostPreviewWindowController> window);

    Factory factory_;
    std::unique_ptr<HostPreviewWindowController> landscape_, portrait_;
    bool isStartPreviewFlag_ = false;
    QTimer resetStartPreviewFlagTimer_;
};

}  // namespace kavora
