#pragma once
// What start-up needs of the device-list screen (ShowDeviceViewController) and the search screen
// (SearchDeviceViewController), which the list screen keeps as its searchDeviceViewController.
#include <QString>

class QWidget;

namespace kavora {

class DeviceScreens {
public:
    virtual ~DeviceScreens() = default;
    // The screens' views; the first call of each loads that screen (its own set-up runs then).
    // They become pages of the main window, which owns them from then on.
    virtual QWidget* listView() = 0;
    virtual QWidget* searchView() = 0;
    // The list screen as the Wi-Fi client's delegate: the network or its name changed.
    virtual void ssidDidChangeForWiFiInterfaceWithName(const QString& interfaceName) {
        (void)interfaceName;
    }
};

}  // namespace kavora
