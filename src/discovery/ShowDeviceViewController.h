#pragma once
// The device-list screen: the main window's content while receivers are listed. It shows the
// discovered receivers with the time each was last used and a connect button, the current
// network, the IP/PIN field, the history button (which swaps in a new history screen), refresh
// and the gear. It keeps discovery running (DiscoveredDeviceList), switches the main window
// between itself, the search screen, the history screen and the session screen, and follows
// network changes. Main thread only.
#include <QPointer>

#include "discovery/DeviceScreenBase.h"
#include "discovery/DiscoveredDeviceList.h"
#include "discovery/HandshakeScreens.h"
#include "discovery/HistoryDeviceViewController.h"

class QLabel;
class QPushButton;
class QStackedWidget;

namespace kavora {

class DeviceListTableModel;
class DeviceTableView;
class ListScreenConnector;
class SearchDeviceViewController;
class UserDefaults;

class ShowDeviceViewController : public DeviceScreenBase,
                                 public DiscoveredDeviceListScreens,
                                 public HistoryDeviceOperator,
                                 public SessionHandOverScreens {
    Q_OBJECT
public:
    // window: the main window's content, whose current page is the screen shown; search: the
    // search screen this screen hands the window to. Neither is owned. Starts discovery.
    ShowDeviceViewController(QStackedWidget* window, SearchDeviceViewController* search,
                             DevicesManager& manager, UserDefaults& defaults,
                             QWidget* parent = nullptr);
    ~ShowDeviceViewController() override;

    // The handshake of this screen (not owned); also the search screen's field goes to its own.
    void setListConnector(ListScreenConnector* connector);
    ListScreenConnector* listConnector() const { return listConnector_; }

    QPushButton* showDevice_historyListBelowButton() const { return belowButton_; }
    QPushButton* showDevice_historyListAboveButton() const { return aboveButton_; }
    QPushButton* showDevice_listRefreshButton() const { return refreshButton_; }
    QLabel* showDevice_listTittle() const { return listTittle_; }
    DeviceTableView* showDevice_listTableView() const { return table_; }
    QLabel* showDevice_currentNetTip() const { return currentNetTip_; }
    SearchDeviceViewController* searchDeviceViewController() const { return search_; }
    HistoryDeviceViewController* historyDeviceViewController() const { return history_; }
    DiscoveredDeviceList& deviceList() { return list_; }

    // The main window.
    void showContentView(QWidget* view) override;
    QWidget* contentView() const;
    // The list, search or history screen is the content (not the session screen).
    bool isDeviceScreenShown() const;
    // Each hides that screen's input-empty tip, empties its field and makes it the content.
    void showListScreen() override;
    void showSearchScreen() override;
    // The search screen with its no-network look and its field, underline and button hidden.
    void showSearchScreenWithoutWifi() override;
    void refreshCurrentNetTip() override;

    void startSearchDevices() override { list_.startSearchDevices(); }
    void stopDeviceSearch() override { list_.stopDeviceSearch(); }
    bool hasDiscoveredDevices() const override { return !list_.device_list().empty(); }

    // The Wi-Fi client's event; handled on the main queue (networkDidChange).
    void ssidDidChangeForWiFiInterfaceWithName(const QString& interfaceName);
    // Nothing while casting. Otherwise a session whose screen shows is ended first; then the
    // search screen shows with the look of the network state, and with a network discovery
    // restarts.
    void networkDidChange();

    void showDevice_historyListAboveButtonClickAction();
    void showDevice_historyListBelowButtonClickAction() {}
    void showDevice_listRefreshButtonClickAction();
    void showDevice_connectButtonClickAction(int row);
    // The history screen handed the window back.
    void backToShowDeviceView();
    void locationAuthorizeChanged() { refreshCurrentNetTip(); }

    // DiscoveredDeviceListScreens
    void reloadDeviceTable() override;
    void judgeDeviceListIsEmpty() override;
    bool isConnectWIFI() override;
    void showSearchScreenWithNetwork() override;
    void showSearchScreenWithoutNetwork() override;
    void connectCheck(const DevicePtr& device) override;

    // HistoryDeviceOperator
    void connectOperator(const DevicePtr& device, DevicesManager* deviceManager) override;

private:
    // Ends the session when its screen is the content (it shows a device-list screen at its end).
    void leaveSessionScreen();

    QStackedWidget* window_;
    SearchDeviceViewController* search_;
    ListScreenConnector* listConnector_ = nullptr;
    DiscoveredDeviceList list_;
    QPointer<HistoryDeviceViewController> history_;

    QPushButton* aboveButton_;
    QPushButton* belowButton_;
    QPushButton* refreshButton_;
    QLabel* listTittle_;
    QLabel* currentNetTip_;
    DeviceTableView* table_;
    DeviceListTableModel* model_;
};

}  // namespace kavora
