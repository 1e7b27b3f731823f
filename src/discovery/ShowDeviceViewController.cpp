/*
 * Runs the device-list screen and decides which page the main window shows. Discovery reports
 * through list_: its callbacks reload the table, replace the search screen with the list, or go
 * back to the search screen. Connect clicks and choices made in the history screen are passed to
 * listConnector_, and are dropped while none is set. The page shown is not kept in a flag but read
 * back from window_, so code that may end a session has to do so before it switches the page.
 */
#include "discovery/ShowDeviceViewController.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

#include "core/KVLocationServer.h"
#include "core/KavoraGlobal.h"
#include "core/LocalizedText.h"
#include "core/Logger.h"
#include "core/WifiClient.h"
#include "discovery/DeviceListTableModel.h"
#include "discovery/DeviceScreenConnector.h"
#include "discovery/DeviceTableView.h"
#include "discovery/ScreenControls.h"
#include "discovery/ScreenNotifications.h"
#include "discovery/ScreenPictures.h"
#include "discovery/SearchDeviceViewController.h"
#include "platform/NotificationCenter.h"
#include "widgets/KavoraGlobalWindows.h"
#include "widgets/WidgetStyle.h"

namespace kavora {
namespace {

using Column = DeviceListTableModel::Column;

constexpr double kListRowHeight = 57.0;
const QRectF kHistoryButtons(306, 596, 248, 28);
const QRectF kRefreshButton(800, 573, 24, 24);
const QRectF kListTittle(156, 534, 400, 30);
const QRectF kCurrentNetTip(156, 512, 550, 20);
const QRectF kTable(156, 150, 550, 350);

}  // namespace

ShowDeviceViewController::ShowDeviceViewController(QStackedWidget* window,
                                                   SearchDeviceViewController* search,
                                                   DevicesManager& manager, UserDefaults& defaults,
                                                   QWidget* parent)
    : DeviceScreenBase(DeviceScreenPolicy::list(), parent),
      window_(window),
      search_(search),
      list_(this, manager, defaults),
      aboveButton_(new QPushButton(this)),
      belowButton_(new QPushButton(this)),
      refreshButton_(makePictureButton(this, "showDevice_listRefreshButton",
                                       QString::fromLatin1(pictures::kListRefreshNormal), 22)),
      listTittle_(makeListTitle(this, "showDevice_listTittle")),
      currentNetTip_(new QLabel(this)),
      table_(new DeviceTableView(this)) {
    setObjectName(QStringLiteral("ShowDeviceViewController"));

    // A search screen shown before this one loaded stays the content.
    if (window_ && search_ && window_->currentWidget() == search_) {
        search_->hideInputEmptyTip();
        search_->clearIpTextField();
        KVLogInfo("<ShowDevice_viewDidLoad> change view");
    }

    // showDevice_initViewLabel.
    placeHistoryButtons(aboveButton_, belowButton_, macRect(kHistoryButtons),
                        QString::fromLatin1(pictures::kHistoryDownNormal));
    aboveButton_->setText(localizedString(QStringLiteral("ShowDevice_HistoryAboveButton")));
    refreshButton_->setGeometry(macRect(kRefreshButton));
    listTittle_->setText(localizedString(QStringLiteral("ShowDevice_ListTittle")));
    listTittle_->setGeometry(macRect(kListTittle));
    currentNetTip_->setObjectName(QStringLiteral("showDevice_currentNetTip"));
    currentNetTip_->setTextFormat(Qt::PlainText);  // the network's name comes from outside
    currentNetTip_->setFont(style::font(13));
    currentNetTip_->setStyleSheet(QStringLiteral("color: rgb(125,125,125);"));
    currentNetTip_->setGeometry(macRect(kCurrentNetTip));
    refreshCurrentNetTip();
    placeIpOrPinField(290, 86, 280);

    // The model gets a callback instead of a list, so the rows come from list_ at the moment it
    // asks; reloadDeviceTable tells it when to ask again.
    model_ = new DeviceListTableModel(
        {Column::DeviceInformation, Column::HistoryInformation, Column::Connect},
        [this] { return list_.deviceListArray(); }, DeviceListTableModel::historyTextForRow, this);
    table_->setObjectName(QStringLiteral("showDevice_listTableView"));
    table_->setRowHeight(kListRowHeight);
    table_->setConnectButtonFactory([] { return makeRowConnectButton(); });
    table_->setDeviceModel(model_);
    table_->setGeometry(macRect(kTable));
    setDeviceTableColumns(table_, static_cast<int>(kTable.width()));
    QPalette white = table_->palette();
    white.setColor(QPalette::Base, Qt::white);
    table_->setPalette(white);
    connect(table_, &DeviceTableView::connectButtonClicked, this,
            [this](int row) { showDevice_connectButtonClickAction(row); });

    connect(aboveButton_, &QPushButton::clicked, this,
            [this] { showDevice_historyListAboveButtonClickAction(); });
    connect(belowButton_, &QPushButton::clicked, this,
            [this] { showDevice_historyListBelowButtonClickAction(); });
    connect(refreshButton_, &QPushButton::clicked, this,
            [this] { showDevice_listRefreshButtonClickAction(); });

    // showDevice_addListen.
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.addObserver(QString::fromLatin1(kBackToShowDeviceView), this,
                       [this](const Notification&) { backToShowDeviceView(); });
    center.addObserver(QString::fromLatin1(kLocationAuthorizeChanged), this,
                       [this](const Notification&) { locationAuthorizeChanged(); });

    // Discovery starts last because its callbacks come back to this object: reloadDeviceTable uses
    // model_, which is created in this body and not in the initializer list.
    startSearchDevices();
}

// The notification handlers capture this, so they are removed before the object goes. The history
// screen belongs to the window's stack once shown and can outlive this one, so its delegate is
// cleared too; history_ is already null if that screen was deleted first.
ShowDeviceViewController::~ShowDeviceViewController() {
    NotificationCenter::defaultCenter().removeObserver(this);
    if (history_) history_->setHistoryDeviceDelegate(nullptr);
}

void ShowDeviceViewController::setListConnector(ListScreenConnector* connector) {
    listConnector_ = connector;
    setConnector(connector);
}

// setCurrentWidget works only for a page that is in the stack, so an unknown view is added first.
// Adding makes the stack its parent, and the index test keeps a known page from being added again.
void ShowDeviceViewController::showContentView(QWidget* view) {
    if (!window_ || !view) return;
    if (window_->indexOf(view) < 0) window_->addWidget(view);
    window_->setCurrentWidget(view);
}

QWidget* ShowDeviceViewController::contentView() const {
    return window_ ? window_->currentWidget() : nullptr;
}

// leaveSessionScreen takes a false result to mean that a session screen is up. The test of
// history_ keeps a missing history screen from matching a missing content.
bool ShowDeviceViewController::isDeviceScreenShown() const {
    QWidget* content = contentView();
    return content == this || content == search_ || (history_ && content == history_);
}

void ShowDeviceViewController::showListScreen() {
    hideInputEmptyTip();
    clearIpTextField();
    showContentView(this);
}

void ShowDeviceViewController::showSearchScreen() {
    search_->hideInputEmptyTip();
    search_->clearIpTextField();
    showContentView(search_);
}

// The field hidden here is shown again by networkDidChange when a network is back.
void ShowDeviceViewController::showSearchScreenWithoutWifi() {
    search_->noWifiLook();
    search_->setIpOrPinFieldShown(false);
    showSearchScreen();
}

void ShowDeviceViewController::refreshCurrentNetTip() {
    currentNetTip_->setText(localizedString(QStringLiteral("SearchDevice_CurrentNetTip")) +
                            KavoraGlobal::getCurrentSSID());
}

// Must run before the page is switched: once a device screen is the content, the test fails and
// the session would stay on.
void ShowDeviceViewController::leaveSessionScreen() {
    if (!isDeviceScreenShown() && listConnector_) listConnector_->endSession();
}

void ShowDeviceViewController::ssidDidChangeForWiFiInterfaceWithName(const QString& interfaceName) {
    KVSysLog("-- {} ssidDidChange---------", interfaceName);
    // Queued even when the caller is already on this object's thread, so the change is handled
    // after the caller returns. Qt drops the call if this object is destroyed first.
    QMetaObject::invokeMethod(
        this, [this] { networkDidChange(); }, Qt::QueuedConnection);
}

void ShowDeviceViewController::networkDidChange() {
    // A change that arrives while casting is dropped, not remembered for later.
    if (KavoraGlobal::getIsCasting()) return;
    // A session never stays on without its screen: it ends first, on either path.
    leaveSessionScreen();
    if (KavoraGlobal::isConnectWIFI()) {
        search_->networkLook();
        search_->setIpOrPinFieldShown(true);
        showSearchScreen();
        KVLogInfo("<ssidDidChangeForWiFiInterfaceWithName> change view");
        // The search screen is already the content, so the first answer of the restarted discovery
        // finds it in judgeDeviceListIsEmpty and brings the list back.
        stopDeviceSearch();
        startSearchDevices();
    } else {
        showSearchScreenWithoutWifi();
        KVLogInfo("<ssidDidChangeForWiFiInterfaceWithName ssid == nil> change view");
    }
}

// Builds a new history screen at each click. The old one stays in the stack until the new one is
// the content, so the window does not fall back to some other page in between.
void ShowDeviceViewController::showDevice_historyListAboveButtonClickAction() {
    setButtonPicture(belowButton_, QString::fromLatin1(pictures::kHistoryDownPressed), 16);
    HistoryDeviceViewController* previous = history_;
    history_ = new HistoryDeviceViewController;
    showContentView(history_);
    KVLogInfo("<showDevice_historyListAboveButtonClickAction> change view");
    if (previous) {
        // removeWidget takes the page out of the stack but does not delete it. deleteLater waits
        // for the event loop, so a handler of the old page that is still running can finish.
        window_->removeWidget(previous);
        previous->deleteLater();
    }
    history_->setHistoryDeviceDelegate(this);
    // The list's discovery rests while the history screen is up; backToShowDeviceView starts it
    // again.
    stopDeviceSearch();
}

// Undoes the history click: the arrow returns to its normal picture and discovery starts again.
// The network line is refreshed as well, since the network may have changed meanwhile. The history
// screen stays in the stack until the next click replaces it.
void ShowDeviceViewController::backToShowDeviceView() {
    refreshCurrentNetTip();
    setButtonPicture(belowButton_, QString::fromLatin1(pictures::kHistoryDownNormal), 16);
    showListScreen();
    KVLogInfo("<backToShowDeviceView> change view");
    startSearchDevices();
    if (listConnector_) listConnector_->historyScreenHandedBack();
}

void ShowDeviceViewController::showDevice_listRefreshButtonClickAction() {
    setButtonPicture(refreshButton_, QString::fromLatin1(pictures::kListRefreshNormal), 22);
    stopDeviceSearch();
    startSearchDevices();
}

void ShowDeviceViewController::showDevice_connectButtonClickAction(int row) {
    list_.setSelectingDev(true);
    const DevicePtr device = list_.deviceForRow(row);
    // Reset right after the lookup, ahead of the early return, so the flag does not stay set when
    // the row has no device.
    list_.setSelectingDev(false);
    if (!device) return;  // its receiver has gone since the rows were built
    KavoraGlobal::setTempChoseDevice(device);
    if (listConnector_) listConnector_->connectFromList(device);
}

void ShowDeviceViewController::reloadDeviceTable() {
    model_->reload();
}

void ShowDeviceViewController::judgeDeviceListIsEmpty() {
    // The search screen stored at start-up is forgotten with the first answer; the window
    // changes only when it shows the search screen, never away from a session.
    if (KavoraGlobal::getSearchView()) KavoraGlobal::setSearchView(nullptr);
    // Later answers stop here once the list is the content. Without this, each of them would run
    // showListScreen and empty the field while the user is typing an address.
    if (contentView() != search_) return;
    refreshCurrentNetTip();
    showListScreen();
    KVLogInfo("<judgeDeviceListIsEmpty> change view");
}

bool ShowDeviceViewController::isConnectWIFI() {
    return KavoraGlobal::isConnectWIFI();
}

void ShowDeviceViewController::showSearchScreenWithNetwork() {
    leaveSessionScreen();
    search_->networkLook();
    // Read after leaveSessionScreen, since ending a session can itself change the page. If the
    // search screen is already up, only its look is renewed and the text typed in its field
    // survives.
    if (contentView() != search_) {
        showSearchScreen();
        KVLogInfo("<theLastDeviceIsClose> change view");
    }
}

// Unlike showSearchScreenWithoutWifi, this leaves the IP/PIN field shown or hidden as it was.
void ShowDeviceViewController::showSearchScreenWithoutNetwork() {
    leaveSessionScreen();
    search_->noWifiLook();
    showSearchScreen();
    KVLogInfo("<ssidDidChangeForWiFiInterfaceWithName ssid == nil> change view");
}

// Takes the same way as a row's connect button, but does not set the temporary chosen device.
void ShowDeviceViewController::connectCheck(const DevicePtr& device) {
    if (listConnector_) listConnector_->connectFromList(device);
}

void ShowDeviceViewController::connectOperator(const DevicePtr& device,
                                               DevicesManager* deviceManager) {
    if (listConnector_) listConnector_->connectOperator(device, deviceManager);
}

}  // namespace kavora
