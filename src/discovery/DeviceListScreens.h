#pragma once
// The device-list screen and the search screen of the main window, made together: the search
// screen first, then the list screen that hands the window to it. Both become pages of the
// window, which owns them; this keeps the handshakes that connect for them. Main thread only.
#include <QPointer>
#include <memory>

#include "widgets/SettingsMenu.h"

class QStackedWidget;

namespace kavora {

class DeviceScreenConnector;
class DevicesManager;
class ListScreenConnector;
class SearchDeviceViewController;
class ShowDeviceViewController;
class UserDefaults;

class DeviceListScreens {
public:
    struct Options {
        DevicesManager* manager = nullptr;  // the process-wide one unless set
        UserDefaults* defaults = nullptr;   // the standard defaults unless set
        // The About, sender-name and Log items of both screens' gear menus.
        SettingsMenu::Actions menuActions;
    };

    DeviceListScreens(QStackedWidget* window, Options options);
    ~DeviceListScreens();
    DeviceListScreens(const DeviceListScreens&) = delete;
    DeviceListScreens& operator=(const DeviceListScreens&) = delete;

    // None once the window has deleted them.
    ShowDeviceViewController* list() const;
    SearchDeviceViewController* search() const;

    // The handshakes behind the two screens' fields and rows; kept for the screens' life.
    void setConnectors(std::unique_ptr<ListScreenConnector> list,
                       std::unique_ptr<DeviceScreenConnector> search);

private:
    QPointer<SearchDeviceViewController> search_;
    QPointer<ShowDeviceViewController> list_;
    std::unique_ptr<ListScreenConnector> listConnector_;
    std::unique_ptr<DeviceScreenConnector> searchConnector_;
};

}  // namespace kavora
