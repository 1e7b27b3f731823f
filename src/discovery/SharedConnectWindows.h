#pragma once
// The handshake's windows in the application: the shared connect windows and the shared
// warning window, whose modal run goes through the modal session.
#include "discovery/ConnectWindows.h"

namespace kavora {

class SharedConnectWindows : public ConnectWindows {
public:
    void createConnectTipWindow(const QString& text, const QString& buttonTitle,
                                const QString& buttonIdentifier,
                                ConnectTipOperator* delegate) override;
    void closeConnectTip() override;
    bool isConnectTipVisible() const override;
    void showEnterPinWindow(const QString& title) override;
    bool isEnterPinWindowVisible() const override;
    void showPinOrIpFailWindow(const QString& reEnterIdentifier, bool hideTitle) override;
    void showPinOrIpTimeoutWindow() override;
    void closeFailureTips() override;
    void runWarnWindowModal(const QString& text, const QString& buttonTitle,
                            const QString& buttonIdentifier) override;
    bool isWarnWindowVisible() const override;
};

}  // namespace kavora
