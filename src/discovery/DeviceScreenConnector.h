#pragma once
// What the device-list and search screens ask of the connection handshake that runs behind
// them: the screens show the field, the rows and the buttons, the handshake connects. Main
// thread only.
#include <QString>

#include "core/Device.h"

namespace kavora {

class DevicesManager;

class DeviceScreenConnector {
public:
    virtual ~DeviceScreenConnector() = default;
    // The field's Enter key and its connect button: connect by the address or PIN typed.
    virtual void packIpOrPinConnect() = 0;
    // A connect-by-IP suggestion was chosen.
    virtual void connectBySuggestion(const QString& address) = 0;
    // While the connecting tip shows, typing into the field has no effect.
    virtual bool isConnectTipVisible() const = 0;
};

// The list screen's handshake also connects to discovered receivers and owns the session.
class ListScreenConnector : public DeviceScreenConnector {
public:
    // A row's connect button, or the automatic connection after the first search.
    virtual void connectFromList(const DevicePtr& device) = 0;
    // The history screen's connect button; its own discovery manager is stopped at confirmation.
    virtual void connectOperator(const DevicePtr& device, DevicesManager* deviceManager) = 0;
    // The history screen handed the window back: a later connection is the list screen's.
    virtual void historyScreenHandedBack() = 0;
    // Ends the session whose screen is shown (its full disconnect), which shows a device-list
    // screen again at its end.
    virtual void endSession() = 0;
};

}  // namespace kavora
