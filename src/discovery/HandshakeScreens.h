#pragma once
// What the handshake needs of the screens around it, and how it hands a confirmed connection to
// the session. The device-list and search screens implement the screen sides; tests use fakes.
// Main thread only.
#include <QString>
#include <functional>
#include <memory>

class QWidget;

namespace kavora {

// The screen that runs a handshake (the list screen or the search screen).
class HandshakeScreen {
public:
    virtual ~HandshakeScreen() = default;
    // The IP/PIN field's value: what the formatter reads back (letters in upper case).
    virtual QString ipOrPinText() const = 0;
    virtual void setIpOrPinText(const QString& text) = 0;
    // Empties the field and its kept copy.
    virtual void clearIpTextField() = 0;
    virtual void showInputEmptyTip() = 0;
    virtual void hideInputEmptyTip() = 0;
    virtual void closeSuggestions() = 0;
    // This screen's view is the main window's content now.
    virtual bool isContentView() const = 0;
};

// The connected-session screen, as the handshake sees it.
class SessionScreen {
public:
    virtual ~SessionScreen() = default;
    virtual QWidget* view() = 0;
    // Its start-up, run once its view is the main window's content.
    virtual void viewDidLoad() = 0;
    // The operator's call at the end of the session's disconnect: the list screen's
    // disConnectOperator.
    virtual void setConnectSucceedDelegate(std::function<void()> disConnectOperator) = 0;
    // The session's full disconnect; it ends with the operator's call.
    virtual void cast_disConnectOperator() = 0;
};

// Makes the session screen of a confirmed connection; the chosen receiver is
// KavoraGlobal::getChoseDevice by then.
class SessionStarter {
public:
    virtual ~SessionStarter() = default;
    virtual std::shared_ptr<SessionScreen> createConnectSucceedViewController() = 0;
};

// What the confirmation and the return after a session ask of the main window and the
// device-list screens (the list screen implements it).
class SessionHandOverScreens {
public:
    virtual ~SessionHandOverScreens() = default;
    // Makes the view the main window's content.
    virtual void showContentView(QWidget* view) = 0;
    virtual void startSearchDevices() = 0;
    virtual void stopDeviceSearch() = 0;
    virtual bool hasDiscoveredDevices() const = 0;
    // The current-network tip of the list screen, for the current network name.
    virtual void refreshCurrentNetTip() = 0;
    // Each: hides that screen's input-empty tip, empties its field and makes it the content.
    virtual void showListScreen() = 0;
    virtual void showSearchScreen() = 0;
    // The search screen with its no-Wi-Fi look, its field, underline and button hidden.
    virtual void showSearchScreenWithoutWifi() = 0;
};

}  // namespace kavora
