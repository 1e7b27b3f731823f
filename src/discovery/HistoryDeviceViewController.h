#pragma once
// The history screen, shown in place of the device-list screen by its history button. The upper
// box lists the receivers used before that are not found now (at most five, with the time since
// their last session, marked off line); the lower box lists what a discovery search of its own
// finds, in order of arrival, each with its history time and a connect button, which hands the
// receiver to the list screen. Both tables are drawn from the database at every reload. Main
// thread only.
#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

#include "core/ReceiverRecords.h"
#include "discovery/DevicesManager.h"
#include "discovery/DiscoveredDevices.h"
#include "discovery/HistoryLayout.h"

class QLabel;
class QPushButton;
class QFrame;
class QTimer;

namespace kavora {

class DeviceListTableModel;
class DeviceTableView;

// The history screen's delegate: the list screen, which connects.
class HistoryDeviceOperator {
public:
    virtual ~HistoryDeviceOperator() = default;
    virtual void connectOperator(const DevicePtr& device, DevicesManager* deviceManager) = 0;
};

class HistoryDeviceViewController : public QWidget {
    Q_OBJECT
public:
    // Starts its own discovery at once (the screen's loading).
    explicit HistoryDeviceViewController(QWidget* parent = nullptr);
    ~HistoryDeviceViewController() override;

    void setHistoryDeviceDelegate(HistoryDeviceOperator* delegate) { delegate_ = delegate; }

    QFrame* historyDevice_historyDeviceBox() const { return historyBox_; }
    DeviceTableView* historyDevice_historyDeviceTableView() const { return historyTable_; }
    QLabel* historyDevice_historyDeviceEmptyImage() const { return emptyImage_; }
    QLabel* historyDevice_historyDeviceEmptyLabel() const { return emptyLabel_; }
    QFrame* historyDevice_showDeviceBox() const { return showBox_; }
    DeviceTableView* historyDevice_showDeviceTableView() const { return foundTable_; }
    QLabel* historyDevice_listTittle() const { return listTittle_; }
    QPushButton* historyDevice_listRefreshButton() const { return refreshButton_; }
    QPushButton* historyDevice_historyListAboveButton() const { return aboveButton_; }
    QPushButton* historyDevice_historyListBelowButton() const { return belowButton_; }

    DevicesManager& deviceManager() { return deviceManager_; }
    const std::vector<DevicePtr>& device_list() const { return devices_.device_list(); }
    const DeviceInformationList& deviceListArray() const { return deviceListArray_; }
    const std::vector<HistoryDeviceList>& updateHistoryDeviceArray() const {
        return updateHistoryDeviceArray_;
    }
    const std::vector<HistoryDeviceList>& showHistoryDeviceArray() const {
        return showHistoryDeviceArray_;
    }
    bool isSearching() const;

    void startSearchDevices();
    void stopDeviceSearch();
    // One answer (on the main thread): merged, the found rows rebuilt, both tables reloaded.
    void didFindDevice(const DevicePtr& device);
    // The ageing pass.
    void compareDeviceList();
    // Reads the history again, lays the screen out for its off-line count, reloads the table.
    void reloadHistoryTable();
    void reloadFoundTable();

    void historyDevice_historyListAboveButtonClickAction();
    void historyDevice_historyListBelowButtonClickAction();
    void historyDevice_listRefreshButtonClickAction();
    void historyDevice_connectButtonClickAction(int row);

private:
    void deviceListConverToInformationDevice();
    void applyFrames(const HistoryLayout::Frames& frames);

    HistoryDeviceOperator* delegate_ = nullptr;
    DevicesManager deviceManager_;
    DiscoveredDevices devices_;
    DeviceInformationList deviceListArray_;
    std::vector<HistoryDeviceList> allDeviceResults_;
    std::vector<HistoryDeviceList> updateHistoryDeviceArray_;
    std::vector<HistoryDeviceList> showHistoryDeviceArray_;
    QTimer* updateDeviceListTimer_;

    QFrame* historyBox_;
    DeviceTableView* historyTable_;
    DeviceListTableModel* historyModel_;
    QLabel* emptyImage_;
    QLabel* emptyLabel_;
    QFrame* showBox_;
    DeviceTableView* foundTable_;
    DeviceListTableModel* foundModel_;
    QLabel* listTittle_;
    QPushButton* refreshButton_;
    QPushButton* aboveButton_;
    QPushButton* belowButton_;
};

}  // namespace kavora
