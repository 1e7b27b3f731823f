#pragma once
// The application as main() starts it, offscreen, against fake receivers on loopback addresses.
// A test announces the receivers it wants on discovery, starts the receiver's ports on
// 127.0.0.2, launches, and drives the application from its list to a session; end() (also when
// the rig goes) ends the application and every receiver socket. Nothing machine-wide: no
// instance lock, no idle inhibitor, the sound server's default output left alone, the receiver
// history in memory and empty.
#include <QString>
#include <functional>
#include <memory>

#include "app/AppDelegate.h"
#include "app/StartupServices.h"
#include "rig/FakeReceivers.h"
#include "rig/ProcessState.h"

namespace kavora {
class ConnectSucceedViewController;
class ShowDeviceViewController;
}  // namespace kavora

namespace kavora::test {

inline constexpr int kLongWaitMs = 20000;
inline constexpr char kReceiverAddress[] = "127.0.0.2";

// "Meeting Room", a Windows receiver (feature word 340) that asks for a password.
fake::HandshakeProfile meetingRoom();

class ApplicationRig : private FreshProcessState {
public:
    // The sender is called "Test Mac"; discovery asks every 200 ms.
    ApplicationRig();
    ~ApplicationRig();
    ApplicationRig(const ApplicationRig&) = delete;
    ApplicationRig& operator=(const ApplicationRig&) = delete;

    // A receiver that answers discovery at the address, with its name and feature word.
    fake::FakeDiscoveryResponder& announce(const QString& address, const QString& name,
                                           const QString& features);
    // The receiver on 127.0.0.2: its command port answers the handshake as the profile says.
    void startReceiver(const fake::HandshakeProfile& profile);
    // Its session-control and direct-cast ports too, with a heartbeat every 100 ms.
    void startSessionPorts();

    // Starts the application; adjust changes its services first (a fake inbound service, say).
    void launch(const std::function<void(StartupServices&)>& adjust = {});
    // The application's end, then every receiver socket's; false when a socket outlived it.
    bool end();

    AppDelegate* delegate() const { return delegate_.get(); }
    QWidget* currentScreen() const;
    ShowDeviceViewController* listShown() const;
    ConnectSucceedViewController* sessionShown() const;
    // The list screen once it lists this many receivers; none when it does not in time.
    ShowDeviceViewController* waitForList(int rows) const;
    // Clicks the Connect button of a row of the list.
    static void clickConnect(ShowDeviceViewController* list, int row);
    // Types the password into the password window as the user does, and confirms it.
    static void typePassword(const QString& password);
    // The session screen once it shows; none when it does not in time.
    ConnectSucceedViewController* waitForSession() const;

    AnnouncedReceivers announced;
    ReceiverPorts receiver{QString::fromLatin1(kReceiverAddress)};

private:
    std::unique_ptr<AppDelegate> delegate_;
};

}  // namespace kavora::test
