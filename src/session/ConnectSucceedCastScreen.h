#pragma once
// The connected session as cast control sees it, and the cast that a session runs.
#include <memory>

#include "session/CastSessionScreen.h"

namespace kavora {

class CastControl;
class ConnectedSession;
struct CastDesktop;

class ConnectSucceedCastScreen : public CastSessionScreen {
public:
    explicit ConnectSucceedCastScreen(ConnectedSession& session) : session_(session) {}

    void showSessionView() override;
    void showCastingView(QWidget* castView) override;
    void updateWaitingRoomRelateUI(bool waiting) override;
    void exitWaitingRoomStatePack(int notice) override;
    void sendSessionCommand(const QJsonObject& command) override;
    void creatWarnWindow(const QString& textKey, const QString& buttonKey,
                         const QString& identifier) override;
    void showRequestTip(const QString& identifier) override;
    void setIsInviteCast(bool invited) override;
    bool isRsFirstTime() const override;
    void setIsRsFirstTime(bool value) override;
    void disconnectSession() override;
    void filrEdoreButtonClickPack() override;
    void byomBtnClickPack() override;
    HostPreviewWindows& previewWindows() override;
    void setStartPreviewFlag() override;
    SettingsMenu::Actions settingsMenuActions() override;

private:
    ConnectedSession& session_;
};

// The cast part of a session: a CastController over the session and this desktop.
std::unique_ptr<CastControl> makeCastController(ConnectedSession& session,
                                                const CastDesktop& desktop);

}  // namespace kavora
