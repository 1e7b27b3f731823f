/*
 * Translates the user's answers in the connect windows into delegate calls, notifications and
 * changes of the global connection flags. Cancelling the connecting tip reaches one screen through
 * its delegate, while a close or a password cancel is posted for both screens. The functions keep
 * no state of their own.
 */
#include "discovery/ConnectWindowActions.h"

#include "core/KavoraGlobal.h"
#include "core/Logger.h"
#include "discovery/ConnectNotifications.h"
#include "discovery/ConnectTipOperator.h"
#include "discovery/ConnectWindows.h"
#include "platform/NotificationCenter.h"

namespace kavora::ConnectWindowActions {

void connectTipCancelled(const QString& buttonIdentifier, ConnectTipOperator* delegate) {
    // A tip without a delegate can still be cancelled; nobody is told.
    if (!delegate) return;
    if (buttonIdentifier == QLatin1String(kShowDevByIpConnect)) {
        delegate->showDev_cancelButtonClickOperator(true);
    } else if (buttonIdentifier == QLatin1String(kShowDevByPinConnect)) {
        delegate->showDev_cancelButtonClickOperator(false);
    } else if (buttonIdentifier == QLatin1String(kSearchDevByIpConnect)) {
        delegate->searchDev_cancelButtonClickOperator(true);
    } else if (buttonIdentifier == QLatin1String(kSearchDevByPinConnect)) {
        delegate->searchDev_cancelButtonClickOperator(false);
    }
}

void connectTipDidClose() {
    KVSysLog("connect tipWindow close~~~~~~~~~~~~");
    auto& center = NotificationCenter::defaultCenter();
    center.post(kShowDevConnectTipWindowIsClose);
    center.post(kSearchDevConnectTipWindowIsClose);
}

void enterPinCancelled() {
    auto& center = NotificationCenter::defaultCenter();
    center.post(kShowDevEnterPinWindowIsClose);
    center.post(kSearchDevEnterPinWindowIsClose);
    KavoraGlobal::setTempChoseDevice(nullptr);
}

bool reEnter(const QString& buttonIdentifier) {
    bool reopens = false;
    if (buttonIdentifier == QLatin1String(kPinCheckFail)) {
        // A PIN attempt leaves here with both flags untouched. An attempt by address goes on: its
        // flags are cleared and true is returned.
        if (KavoraGlobal::getIsConnectByPin()) return false;
        reopens = true;
        KVSysLog("here enter reEnterButtonClickAction to string is error~~~~~~~~");
    }
    // Also reached for any other identifier: kIpOrPinConnect clears both flags and returns false,
    // so the password window stays closed.
    KavoraGlobal::setIsConnectByIp(false);
    KavoraGlobal::setIsConnectByPin(false);
    return reopens;
}

}  // namespace kavora::ConnectWindowActions
