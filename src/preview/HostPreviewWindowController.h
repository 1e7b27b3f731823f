#pragma once
// The receiver-screen windows (landscape and portrait) as the session screen drives them.
//
// The window shows a plain placeholder, not the receiver's screen: the command connection is
// never opened and no command is sent. What the session relies on holds: startPreview marks the
// preview as running, and every close (by close() or by the user) posts "ifpWindowWillClose"
// 0.1 s later.
#include <QPointer>
#include <QString>
#include <QWidget>

namespace kavora {

class HostPreviewWindowController {
public:
    // windowNibName names the window's layout ("HostPreviewWindowController" or
    // "VerticalHostPreviewWindowController").
    explicit HostPreviewWindowController(
        const QString& windowNibName = QStringLiteral("HostPreviewWindowController"));
    virtual ~HostPreviewWindowController();
    HostPreviewWindowController(const HostPreviewWindowController&) = delete;
    HostPreviewWindowController& operator=(const HostPreviewWindowController&) = delete;

    const QString& windowNibName() const { return windowNibName_; }
    // Loads the window on first use and shows it.
    virtual void showWindow();
    // The window, or none before showWindow (to raise it or to ask whether it is visible).
    QWidget* window() const { return window_; }
    // Closes the window and runs the close sequence.
    virtual void close();

    // Starts the preview of the receiver at ip.
    virtual void startPreview(const QString& ip);
    // Whether the window's own command connection is connected to ip.
    virtual bool isSocketConnected(const QString& ip);
    // Opens the window's own command connection unless it is connected already.
    virtual void initSocket();
    // 1 asks the receiver to start its screen stream, 0 to stop it.
    virtual void sendTvMirrorCommand(int command);

protected:
    // The close sequence; the window is already closed or closing.
    virtual void windowWillClose();

private:
    class Window;
    QString windowNibName_;
    QPointer<QWidget> window_;
    QString mHostIP_;
};

class VerticalHostPreviewWindowController : public HostPreviewWindowController {
public:
    explicit VerticalHostPreviewWindowController(
        const QString& windowNibName = QStringLiteral("VerticalHostPreviewWindowController"))
        : HostPreviewWindowController(windowNibName) {}
};

}  // namespace kavora
