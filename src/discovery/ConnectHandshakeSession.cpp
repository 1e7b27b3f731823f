// The confirmation of a connection and the return after its session (the list screen's).
#include "core/KavoraGlobal.h"
#include "core/KavoraGlobalSockets.h"
#include "core/Logger.h"
#include "discovery/ConnectHandshake.h"
#include "discovery/ConnectNotifications.h"
#include "discovery/ConnectWindows.h"
#include "discovery/HandshakeScreens.h"
#include "discovery/ReceiverHistory.h"
#include "platform/NotificationCenter.h"

namespace kavora {

void ConnectHandshake::connectActionForConfirm() {
    // Cancel flags left from an attempt that has ended belong to nothing any more: a receiver
    // that the search screen confirms is not dropped for them.
    if (attempt_ != Attempt::None && eitherCancelFlag()) {
        cancelConnect_resetValue();
        return;
    }
    closeConnectTip();
    isCancelConnectByIp_ = false;
    isCancelConnectByPin_ = false;
    endAttempt();
    if (!seams_.sessions || !seams_.handOver) {
        KVLogError("this screen confirms no connection");
        return;
    }
    KavoraGlobal::setTempChoseDevice(nullptr);
    KavoraGlobal::setIsConnecting(true);
    connectSucceedViewController_ = seams_.sessions->createConnectSucceedViewController();
    if (KavoraGlobal::getIsConnectByIp()) ReceiverHistory::updateOrInsertDatabase_connectByIp();
    seams_.handOver->showContentView(connectSucceedViewController_->view());
    connectSucceedViewController_->viewDidLoad();
    KVSysLog("<connectActionForConfirm> change view");
    if (historyDeviceManager_) {
        historyDeviceManager_ = nullptr;
        NotificationCenter::defaultCenter().post(kHistoryDeviceStopSearch);
    } else {
        seams_.handOver->stopDeviceSearch();
    }
    connectSucceedViewController_->setConnectSucceedDelegate([this] { disConnectOperator(); });
    // The session has started: no tip of an attempt stays over it, and what the attempts'
    // sockets report from now on opens none.
    closeConnectTip();
    seams_.windows->closeFailureTips();
    endAttempt();
    if (searchHandshake_) searchHandshake_->endAttempt();
}

void ConnectHandshake::endSession() {
    if (connectSucceedViewController_) connectSucceedViewController_->cast_disConnectOperator();
}

void ConnectHandshake::disConnectOperator() {
    KavoraGlobal::setIsSafeMode(false);
    KavoraGlobal::setSharedFilePath(QString());
    KavoraGlobal::setServerVersionCode(-1);
    KavoraGlobal::setIsPauseCast(false);
    resetConnectionFlags();
    // The sockets stay open; the next connection replaces them.
    KavoraGlobal::setSocketDelegate(nullptr);
    // The resets above apply even without a hand-over; everything below needs one.
    if (!seams_.handOver) return;
    seams_.handOver->refreshCurrentNetTip();
    seams_.handOver->startSearchDevices();
    historyDeviceManager_ = nullptr;
    ReceiverHistory::updateOrInsertDatabase();
    if (seams_.handOver->hasDiscoveredDevices()) {
        seams_.handOver->showListScreen();
        KVSysLog("<disConnectOperator> has device change view");
    } else {
        seams_.handOver->showSearchScreen();
        KVSysLog("<disConnectOperator> no device change view");
    }
    // The Wi-Fi test comes last so that its screen wins: with no receivers and no Wi-Fi, the
    // search screen is shown first and then the one without Wi-Fi.
    if (seams_.isConnectWIFI()) {
        seams_.handOver->stopDeviceSearch();
        seams_.handOver->startSearchDevices();
    } else {
        seams_.handOver->showSearchScreenWithoutWifi();
        KVSysLog("<disConnectOperator> No wifi change view");
    }
}

}  // namespace kavora
