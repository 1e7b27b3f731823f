#pragma once
// The connected-session screen as cast control sees it.
#include "session/CastSessionScreen.h"

namespace kavora {

class ConnectSucceedViewController;

class ConnectSucceedCastScreen : public CastSessionScreen {
public:
    explicit ConnectSucceedCastScreen(ConnectSucceedViewController& screen) : screen_(screen) {}

    // The main window's content is the page stack the session screen is a page of.
    void showSessionView() override;
    void showCastingView(QWidget* castView) override;
    void exitWaitingRoomStatePack(int notice) override;
    void sendSessionCommand(const QJsonObject& command) override;
    void creatWarnWindow(const QString& textKey, const QString& buttonKey,
                         const QString& identifier) override;
    void showRequestTip(const QString& identifier) override;
    bool isRsFirstTime() const override;
    void setIsRsFirstTime(bool value) override;
    void disconnectSession() override;
    void filrEdoreButtonClickPack() override;
    void byomBtnClickPack() override;
    std::unique_ptr<HostPreviewWindowController>& hostPreviewWindowController() override;
    std::unique_ptr<HostPreviewWindowController>& verticalHostPreviewWindowController() override;
    void setStartPreviewFlag() override;

private:
    ConnectSucceedViewController& screen_;
};

}  // namespace kavora
