#pragma once
// What the connect windows do when the user answers them, apart from how they look: the
// windows call these, and so do the test doubles that stand in for them. Main thread only.
#include <QString>

namespace kavora {
class ConnectTipOperator;
}

namespace kavora::ConnectWindowActions {

// The connecting tip's Cancel: tells the screen that opened the tip, chosen by the button's
// identifier (the list screen's or the search screen's, an address or a PIN attempt); any other
// identifier tells nobody. The caller closes the tip afterwards.
void connectTipCancelled(const QString& buttonIdentifier, ConnectTipOperator* delegate);
// Every close of the connecting tip: both screens drop the command socket they opened last.
void connectTipDidClose();
// The password window's Cancel: both screens drop their socket, the picked receiver is
// forgotten. The caller empties and closes the window.
void enterPinCancelled();
// The failure tip's re-enter link (after the tip closed). Returns whether the password window
// opens again: for a refused password, unless the attempt was by PIN. Unless it was a PIN's
// refused password, the IP and PIN flags are cleared.
bool reEnter(const QString& buttonIdentifier);

}  // namespace kavora::ConnectWindowActions
