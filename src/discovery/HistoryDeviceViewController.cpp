/*
 * Shows the stored history above the receivers found by a discovery of this screen's own. Answers
 * are copied, queued to the widget's thread and merged into devices_, from which deviceListArray_
 * is rebuilt; that array feeds the found table directly and the history table together with the
 * database records. It therefore has to be up to date before either table is reloaded. A timer
 * drops the receivers that fell silent, and a notification, the button that leads back or the
 * destructor ends the search. A click on a found row hands its receiver and this screen's manager
 * to the delegate.
 */
#include "discovery/HistoryDeviceViewController.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "core/KavoraGlobal.h"
#include "core/KavoraGlobalDatabase.h"
#include "core/LocalizedText.h"
#include "core/Logger.h"
#include "core/Timings.h"
#include "core/UsageHistory.h"
#include "discovery/DeviceListTableModel.h"
#include "discovery/DeviceTableView.h"
#include "discovery/ScreenControls.h"
#include "discovery/ScreenNotifications.h"
#include "discovery/ScreenPictures.h"
#include "platform/NotificationCenter.h"
#include "widgets/ScreenGeometry.h"
#include "widgets/WidgetStyle.h"

namespace kavora {
namespace {

using Column = DeviceListTableModel::Column;

constexpr int kTableX = 156;
constexpr int kTableWidth = 550;

QFrame* makeBox(QWidget* parent, const char* name, const QColor& fill) {
    auto* box = new QFrame(parent);
    box->setObjectName(QString::fromLatin1(name));
    // A plain child widget paints no background of its own, so without this the fill would not
    // show.
    box->setAutoFillBackground(true);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Window, fill);
    box->setPalette(palette);
    return box;
}

// Fills with whatever colour the caller passes: the history table takes its box's grey, the found
// table white. The viewport covers the table's area, so it is the widget that has to paint the
// fill.
void whiteTable(DeviceTableView* table, const QColor& fill) {
    QPalette palette = table->palette();
    palette.setColor(QPalette::Base, fill);
    palette.setColor(QPalette::Window, fill);
    table->setPalette(palette);
    table->viewport()->setAutoFillBackground(true);
}

}  // namespace

// Members are initialised in the order of their declaration, so each box has to be declared before
// the tables, labels and buttons that take it as parent.
HistoryDeviceViewController::HistoryDeviceViewController(QWidget* parent)
    : QWidget(parent),
      deviceManager_(false),
      updateDeviceListTimer_(new QTimer(this)),
      historyBox_(makeBox(this, "historyDevice_historyDeviceBox",
                          QColor::fromRgbF(244 / 255.0, 246 / 255.0, 246 / 255.0))),
      historyTable_(new DeviceTableView(historyBox_)),
      emptyImage_(new QLabel(historyBox_)),
      emptyLabel_(new QLabel(historyBox_)),
      showBox_(makeBox(this, "historyDevice_showDeviceBox", Qt::white)),
      foundTable_(new DeviceTableView(showBox_)),
      listTittle_(makeListTitle(showBox_, "historyDevice_listTittle")),
      refreshButton_(makePictureButton(showBox_, "historyDevice_listRefreshButton",
                                       QString::fromLatin1(pictures::kListRefreshNormal), 22)),
      aboveButton_(new QPushButton(showBox_)),
      belowButton_(new QPushButton(showBox_)) {
    setObjectName(QStringLiteral("HistoryDeviceViewController"));
    setFixedSize(kScreenWidth, kScreenHeight);

    // historyDevice_initValue: the history rows come from the database at every reload, the
    // found rows from this screen's own discovery.
    historyModel_ = new DeviceListTableModel(
        {Column::DeviceInformation, Column::HistoryInformation, Column::OffLine},
        [this] {
            // Read from showHistoryDeviceArray_ at the time of the call, so that array has to be
            // assigned before historyModel_ reloads.
            DeviceInformationList rows;
            for (const HistoryDeviceList& record : showHistoryDeviceArray_)
                rows.append({record.deviceIp, record.deviceName});
            return rows;
        },
        [this](const DeviceInformation& row) {
            // The usage text is found by address: the first record with the row's address supplies
            // the time, and a row without a record gets an empty text.
            for (const HistoryDeviceList& record : showHistoryDeviceArray_)
                if (record.deviceIp == row.deviceIP)
                    return KavoraGlobal::usageHistory(record.timeInterval);
            return QString();
        },
        this);
    foundModel_ = new DeviceListTableModel(
        {Column::DeviceInformation, Column::HistoryInformation, Column::Connect},
        [this] { return deviceListArray_; }, DeviceListTableModel::historyTextForRow, this);
    for (DeviceTableView* table : {historyTable_, foundTable_})
        table->setRowViewsIndexed(false);  // every row draws both separator bands
    historyTable_->setObjectName(QStringLiteral("historyDevice_historyDeviceTableView"));
    historyTable_->setRowHeight(HistoryLayout::kHistoryRowHeight);
    historyTable_->setDeviceModel(historyModel_);
    whiteTable(historyTable_, historyBox_->palette().color(QPalette::Window));
    foundTable_->setObjectName(QStringLiteral("historyDevice_showDeviceTableView"));
    foundTable_->setRowHeight(HistoryLayout::kFoundRowHeight);
    foundTable_->setConnectButtonFactory([] { return makeRowConnectButton(); });
    foundTable_->setDeviceModel(foundModel_);
    whiteTable(foundTable_, Qt::white);
    for (DeviceTableView* table : {historyTable_, foundTable_})
        setDeviceTableColumns(table, kTableWidth);
    connect(foundTable_, &DeviceTableView::connectButtonClicked, this,
            [this](int row) { historyDevice_connectButtonClickAction(row); });

    updateDeviceListTimer_->setTimerType(Qt::CoarseTimer);
    connect(updateDeviceListTimer_, &QTimer::timeout, this, [this] { compareDeviceList(); });

    // Answers come in through queued calls, so didFindDevice does not run before the constructor
    // has returned to the event loop, although the search starts before the labels and the history
    // are set up.
    startSearchDevices();

    // historyDevice_initViewLabel.
    emptyImage_->setObjectName(QStringLiteral("historyDevice_historyDeviceEmptyImage"));
    emptyImage_->setPixmap(pictures::picture(QString::fromLatin1(pictures::kHistoryEmpty), 96));
    emptyImage_->setAlignment(Qt::AlignCenter);
    emptyLabel_->setObjectName(QStringLiteral("historyDevice_historyDeviceEmptyLabel"));
    emptyLabel_->setTextFormat(Qt::PlainText);
    emptyLabel_->setAlignment(Qt::AlignCenter);
    emptyLabel_->setFont(style::font(14));
    emptyLabel_->setStyleSheet(QStringLiteral("color: rgb(125,125,125);"));
    emptyLabel_->setText(localizedString(QStringLiteral("HistoryDevice_HistoryDeviceEmptyLabel")));
    // The empty rectangle is only a placeholder; applyFrames gives both buttons their place at the
    // first reload.
    placeHistoryButtons(aboveButton_, belowButton_, QRect(),
                        QString::fromLatin1(pictures::kHistoryUpNormal));
    aboveButton_->setText(localizedString(QStringLiteral("ShowDevice_HistoryAboveButton")));
    listTittle_->setText(localizedString(QStringLiteral("ShowDevice_ListTittle")));
    connect(aboveButton_, &QPushButton::clicked, this,
            [this] { historyDevice_historyListAboveButtonClickAction(); });
    connect(belowButton_, &QPushButton::clicked, this,
            [this] { historyDevice_historyListBelowButtonClickAction(); });
    connect(refreshButton_, &QPushButton::clicked, this,
            [this] { historyDevice_listRefreshButtonClickAction(); });
    // The first reload also sets the geometry of the boxes and all they contain, so it needs both
    // models and every control to exist.
    reloadHistoryTable();

    // historyDevice_addListen.
    NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(kHistoryDeviceStopSearch), this,
        [this](const Notification&) { stopDeviceSearch(); });
}

HistoryDeviceViewController::~HistoryDeviceViewController() {
    // The observer's lambda holds this, so it is removed before the object goes.
    NotificationCenter::defaultCenter().removeObserver(this);
    deviceManager_.StopSearch();
}

bool HistoryDeviceViewController::isSearching() const {
    return updateDeviceListTimer_->isActive();
}

void HistoryDeviceViewController::startSearchDevices() {
    KVSysLog("HistoryDeviceView:startSearch");
    // Tested twice, because the screen can go at two moments: before the manager calls back, and
    // between the queueing of an answer and its delivery.
    QPointer<HistoryDeviceViewController> self(this);
    deviceManager_.StartSearch([self](DevicePtr device) {
        if (!self) return;
        // The queued call gets its own copy, so it does not depend on what happens to the
        // manager's Device in the meantime.
        auto copy = std::make_shared<Device>(*device);
        QMetaObject::invokeMethod(
            self,
            [self, copy] {
                if (self) self->didFindDevice(copy);
            },
            Qt::QueuedConnection);
    });
    // A timer that already runs keeps its phase; restarting it on every call would put off the
    // ageing pass.
    if (!updateDeviceListTimer_->isActive())
        updateDeviceListTimer_->start(static_cast<int>(Timings::current().discoveredAgeing));
}

void HistoryDeviceViewController::stopDeviceSearch() {
    KVSysLog("HistoryDeviceView:stopSearch");
    deviceManager_.StopSearch();
    devices_.clear();
    deviceListArray_.clear();
    // Comes after both lists are emptied, since the model reads deviceListArray_. The history
    // table is not reloaded here and keeps its rows until the next answer or ageing pass.
    reloadFoundTable();
    updateDeviceListTimer_->stop();
}

void HistoryDeviceViewController::didFindDevice(const DevicePtr& device) {
    devices_.addDevices(device);
    // The rows are rebuilt before the two reloads because both tables depend on them. There is no
    // comparison with the former rows, so each answer reads the database again.
    deviceListConverToInformationDevice();
    reloadFoundTable();
    reloadHistoryTable();
}

void HistoryDeviceViewController::compareDeviceList() {
    const DiscoveredDevices::AgeingResult result = devices_.compareDeviceList();
    if (!result.anyAnswer) {
        // Nobody answers any more: the receivers found before are off line again.
        deviceListArray_.clear();
        // Both reloads follow the clearing: the history rows are worked out from the found rows,
        // and old ones would still count as present.
        reloadFoundTable();
        reloadHistoryTable();
        return;
    }
    // A receiver that went leaves the found table now, and shows as off line again.
    if (result.removed > 0) {
        // Cleared first because the conversion returns early when no entry is left and would then
        // keep the old rows.
        deviceListArray_.clear();
        deviceListConverToInformationDevice();
        reloadFoundTable();
        reloadHistoryTable();
    }
}

void HistoryDeviceViewController::deviceListConverToInformationDevice() {
    // An empty list leaves deviceListArray_ untouched, so callers that want it emptied do that
    // themselves. Otherwise the rows keep the order of device_list(), which the connect button's
    // row number relies on.
    if (devices_.device_list().empty()) return;
    DeviceInformationList rows;
    for (const DevicePtr& device : devices_.device_list())
        rows.append({device->mHostIp(), device->mDevicename()});
    deviceListArray_ = rows;
}

void HistoryDeviceViewController::reloadFoundTable() {
    foundModel_->reload();
}

// Works in a chain: all records are read and sorted, combined with the found rows, counted for the
// layout, and reduced to the rows to show. Each step uses the result of the one before, so the
// order is fixed.
void HistoryDeviceViewController::reloadHistoryTable() {
    allDeviceResults_ = HistoryLayout::sortedNewestFirst(KavoraGlobal::db_selectAll());
    updateHistoryDeviceArray_ =
        HistoryLayout::generateUpdateHistoryDeviceArr(allDeviceResults_, deviceListArray_);
    const int count = static_cast<int>(updateHistoryDeviceArray_.size());
    // The layout depends on the number of history rows, so both boxes and their controls are
    // placed again at every reload.
    applyFrames(HistoryLayout::resetViewOriginAndSize(count));
    KVSysLog("count:{}", count);
    const bool empty = count == 0;
    emptyImage_->setVisible(empty);
    emptyLabel_->setVisible(empty);
    historyTable_->setVisible(!empty);
    showHistoryDeviceArray_ = HistoryLayout::showHistoryDeviceArray(updateHistoryDeviceArray_);
    // Last, because the model's row lambda reads the array assigned just above.
    historyModel_->reload();
}

void HistoryDeviceViewController::applyFrames(const HistoryLayout::Frames& frames) {
    historyBox_->setGeometry(macRect(frames.historyDeviceBox));
    showBox_->setGeometry(macRect(frames.showDeviceBox));
    // The lower box's controls: their layout frames are in the screen's points, the box is
    // their parent.
    const double lowerHeight = frames.showDeviceBox.height();
    listTittle_->setGeometry(macRect(frames.listTittle, lowerHeight));
    refreshButton_->setGeometry(macRect(frames.listRefreshButton, lowerHeight));
    aboveButton_->setGeometry(macRect(frames.historyListButton, lowerHeight));
    // The same frame as the button above: the two lie on top of each other.
    belowButton_->setGeometry(macRect(frames.historyListButton, lowerHeight));
    foundTable_->setGeometry(macRect(frames.showDeviceScrollView, lowerHeight));
    // The upper box's: the history table fills it, the empty picture and text are centred.
    const int upperHeight = historyBox_->height();
    historyTable_->setGeometry(kTableX, 0, kTableWidth, upperHeight);
    // For a box 300 high the picture spans 64 to 164 and the text 172 to 196, which leaves 8
    // between them. Both have the full screen width, and their centred alignment does the rest.
    emptyImage_->setGeometry(0, upperHeight / 2 - 86, kScreenWidth, 100);
    emptyLabel_->setGeometry(0, upperHeight / 2 + 22, kScreenWidth, 24);
}

void HistoryDeviceViewController::historyDevice_historyListAboveButtonClickAction() {
    setButtonPicture(belowButton_, QString::fromLatin1(pictures::kHistoryUpPressed), 16);
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kBackToShowDeviceView));
    // Leaving the screen also empties the found rows; they fill again only after another
    // startSearchDevices.
    stopDeviceSearch();
}

void HistoryDeviceViewController::historyDevice_historyListBelowButtonClickAction() {
    KVSysLog("below");
}

void HistoryDeviceViewController::historyDevice_listRefreshButtonClickAction() {
    setButtonPicture(refreshButton_, QString::fromLatin1(pictures::kListRefreshNormal), 22);
    // Stopping first empties the found table at once and stops the timer, so that the new search
    // gets a full interval before its first ageing pass.
    stopDeviceSearch();
    startSearchDevices();
}

void HistoryDeviceViewController::historyDevice_connectButtonClickAction(int row) {
    const std::vector<DevicePtr>& list = devices_.device_list();
    // The row number indexes the receivers directly, which works because the found rows are not
    // sorted. The range test covers a click on a row whose entry no longer exists.
    if (row < 0 || row >= static_cast<int>(list.size())) return;
    const DevicePtr chosen = list.at(static_cast<std::size_t>(row));
    KavoraGlobal::setTempChoseDevice(chosen);
    // The receiver is stored before the delegate is called, so the delegate can already read it
    // there. The manager is a member of this screen, so the pointer is valid only while the screen
    // lives.
    if (delegate_) delegate_->connectOperator(chosen, &deviceManager_);
}

}  // namespace kavora
