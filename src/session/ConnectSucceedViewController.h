#pragma once
// The connected-session screen: the owner of one session with one receiver. Its start-up opens
// the session-control channel (feature bit 20), the direct-cast channel (not for Windows or Telm
// receivers), the link-quality ping, the file server and the camera bridge; it offers Cast,
// the receiver-screen preview, the cast source, file share, the camera and Disconnect, and the
// gear menu; its disconnect is one fixed teardown that ends with the operator (the list screen).
//
// Main thread only. After the disconnect the screen stays alive off screen until the next
// session replaces it, but it has let go of its channels, timers and observers: nothing of its
// session reaches it any more.
#include <QMenu>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <memory>

#include "byom/BYOMManager.h"
#include "session/ConnectSucceedOperator.h"
#include "session/DirectCastChannel.h"
#include "session/SessionControlChannel.h"
#include "session/SessionSeams.h"
#include "widgets/ButtonExpand.h"

class QFrame;
class QLabel;
class QAction;
class QPushButton;
class QSlider;

namespace kavora {

class FlatButton;
class HostPreviewWindowController;
class LinkQuality;
class PlainTextLabel;

class ConnectSucceedViewController : public QWidget,
                                     public ButtonExpandOperator,
                                     public BYOMManagerOperator,
                                     private SessionControlOperator,
                                     private DirectCastOperator {
    Q_OBJECT
public:
    explicit ConnectSucceedViewController(SessionServices services = {}, QWidget* parent = nullptr);
    ~ConnectSucceedViewController() override;

    QWidget* view() { return this; }
    // The start-up, run once the view is the main window's content.
    void viewDidLoad();
    // Not owned: the list screen, told at the end of the disconnect.
    void setConnectSucceedDelegate(ConnectSucceedOperator* delegate) { delegate_ = delegate; }
    ConnectSucceedOperator* connectSucceedDelegate() const { return delegate_; }

    // The whole disconnect, and its second half.
    void cast_disConnectOperator();
    void connectSucced_disconnect();
    bool isEnded() const { return ended_; }

    // Buttons.
    void connectSucceed_disconnectButtonClickAction();
    void connectSucceed_castButtonClickAction();
    void connectSucceed_ifpButtonClickAction();
    void byomBtnClickPack();
    // The cast-source menu's items: 0 the main screen, 1 the extended screen.
    void castSourceMenuItemAction(std::int64_t type);
    void updateCastSourceUIPosPack();

    // Tips of the shared tip window, with localized texts; the request tip also starts the
    // pending request's time limit.
    void creatWarnWindow(const QString& textKey, const QString& buttonKey,
                         const QString& identifier);
    void showRequestTip(const QString& identifier);
    void stopInteractionTipWindowTimer();

    // The gear menu (its Log item collects the receiver's log).
    void connectView_buttonExpand_mouseDownOperator(const QMouseEvent& event) override;
    QMenu* setButtonMenu() const { return setButtonMenu_; }
    void aboutMenuItemAction();
    void nameMenuItemAction();
    void logMenuItemAction();

    // BYOMManagerOperator.
    void byomStatusChangedEvent(const ByomStatus* status) override;

    // The session-control channel's operations that other parts use.
    void packReplyInfoToReceiver();
    void sendSessionMessage(const QJsonObject& message);
    // Re-creates the command socket to the receiver with no delegate of its own.
    void adjustSockConfig(const QString& address);
    void judgeIfpReconnect();

    // Preview windows (opened by the cast part, closed here), and the 3 s guards.
    std::unique_ptr<HostPreviewWindowController>& hostPreviewWindowController() {
        return hostPreviewWindowController_;
    }
    std::unique_ptr<HostPreviewWindowController>& verticalHostPreviewWindowController() {
        return verticalHostPreviewWindowController_;
    }
    void closePreviewWindows();
    void ifpWindowWillClose();
    bool isStartPreviewFlag() const { return isStartPreviewFlag_; }
    void setStartPreviewFlag();  // set, cleared 3 s later
    bool isExitPreviewFlag() const { return isExitPreviewFlag_; }
    bool isNeedEnterPreview() const { return isNeedEnterPreview_; }

    // Fields the other parts read.
    bool isSupportMasterControl() const { return isSupportMasterControl_; }
    bool isIniativeDisconnect() const { return isIniativeDisconnect_; }
    bool isSafeMode() const { return isSafeMode_; }
    std::int64_t supportMirrorType() const { return supportMirrorType_; }
    std::int64_t currentHardCodeState() const { return currentHardCodeState_; }
    bool isRsFirstTime() const { return isRsFirstTime_; }
    void setIsRsFirstTime(bool value) { isRsFirstTime_ = value; }
    CastControl& castControl() { return *castControl_; }
    ModeratorRules& moderator() { return *moderator_; }
    FileSharing& fileSharing() { return *fileSharing_; }
    SessionControlChannel* masterControlChannel() const { return masterControl_.get(); }
    DirectCastChannel* directCastChannel() const { return directCast_.get(); }
    LinkQuality* linkQuality() const { return ping_.get(); }

    // Outlets.
    PlainTextLabel* connectSucceed_connectDeviceName() const { return deviceName_; }
    PlainTextLabel* connectSucceed_connectDeviceIp() const { return deviceIp_; }
    QLabel* connectSucceed_signalImage() const { return signalImage_; }
    QString signalImageName() const { return signalImageName_; }
    FlatButton* connectSucceed_castButton() const { return castButton_; }
    FlatButton* connectSucceed_ifpButton() const { return ifpButton_; }
    FlatButton* connectSucceed_disconnectButton() const { return disconnectButton_; }
    QPushButton* connectSucceed_castSourceButton() const { return castSourceButton_; }
    PlainTextLabel* connectSucceed_castSourceLabel() const { return castSourceLabel_; }
    QPushButton* connectSucceed_castSourceImgButton() const { return castSourceImgButton_; }
    QMenu* connectSucceed_castSourceMenu() const { return castSourceMenu_; }
    QPushButton* connectSucceed_filrEdoreButton() const { return filrEdoreButton_; }
    QPushButton* connectSucceed_byomBtn() const { return byomBtn_; }
    QString byomImageName() const { return byomImageName_; }
    ButtonExpand* connectSucceed_setButton() const { return setButton_; }

    // The drawing's size in points, in the middle of the screen; frames of the layout count y
    // from its bottom edge.
    static constexpr int kViewWidth = 760;
    static constexpr int kViewHeight = 420;
    // Where the drawing's top left corner lies in the screen.
    QPoint designOrigin() const;

private:
    // Start-up steps.
    void connectSucceed_initViewLabel();
    void connectSucceed_initValue();
    void connectSucceed_initListen();

    void setSignalImage(const QString& imageName);
    void setCameraButtons(const QString& imageName, bool enabled);
    void showReceiverName(const QString& name);
    void windowDidShow();
    void stopBYOMPack();
    void removeObservers();
    bool isTipWindowVisible() const;
    bool isPreviewOpen() const;
    void placeFromBottom(QWidget* widget, int x, int y, int width, int height);

    // SessionControlOperator / DirectCastOperator (ConnectSucceedChannels.cpp).
    void sessionControlDidReceive(SessionMessageKind kind, const QJsonObject& message) override;
    void sessionControlDidReconnect() override;
    void sessionControlDidGiveUp() override;
    void directCastDidReceiveCommand(std::int64_t command) override;
    void replyHeartbeat(const QJsonObject& message);
    void replyClientInfo(const QJsonObject& message);
    void reportInfo(const QJsonObject& message);
    void disconnectClient();

    SessionServices services_;
    std::unique_ptr<CastControl> castControl_;
    std::unique_ptr<ModeratorRules> moderator_;
    std::unique_ptr<AuthorizationSession> authorization_;
    std::unique_ptr<FileSharing> fileSharing_;
    BYOMManager* byom_;
    ConnectSucceedOperator* delegate_ = nullptr;

    std::unique_ptr<SessionControlChannel> masterControl_;
    std::unique_ptr<DirectCastChannel> directCast_;
    std::unique_ptr<LinkQuality> ping_;
    std::unique_ptr<HostPreviewWindowController> hostPreviewWindowController_;
    std::unique_ptr<HostPreviewWindowController> verticalHostPreviewWindowController_;

    QTimer interactionTipWindowTimer_;
    QTimer resetStartPreviewFlagTimer_;
    QTimer resetExitPreviewFlagTimer_;

    QString host_;
    bool loaded_ = false;
    bool ended_ = false;
    bool isSupportMasterControl_ = false;
    bool isIniativeDisconnect_ = true;
    bool isSafeMode_ = false;
    bool isRsFirstTime_ = false;
    bool isStartPreviewFlag_ = false;
    bool isExitPreviewFlag_ = false;
    bool isNeedEnterPreview_ = false;
    std::int64_t supportMirrorType_ = 1;
    std::int64_t currentHardCodeState_ = -1;
    std::int64_t currentIsServerByomAlled_ = -1;
    std::int64_t currentIsServerCameraAvaliable_ = -1;
    QString signalImageName_;
    QString byomImageName_;

    QFrame* boxView_ = nullptr;
    PlainTextLabel* connectToLabel_ = nullptr;
    PlainTextLabel* deviceName_ = nullptr;
    PlainTextLabel* deviceIp_ = nullptr;
    QPushButton* fullScreenButton_ = nullptr;
    PlainTextLabel* fullScreenLabel_ = nullptr;
    FlatButton* disconnectButton_ = nullptr;
    PlainTextLabel* disconnectLabel_ = nullptr;
    QLabel* signalImage_ = nullptr;
    QLabel* imageView_ = nullptr;
    PlainTextLabel* imageViewLabel_ = nullptr;
    FlatButton* castButton_ = nullptr;
    FlatButton* ifpButton_ = nullptr;
    PlainTextLabel* castSourceLabel_ = nullptr;
    QPushButton* castSourceButton_ = nullptr;
    QPushButton* castSourceImgButton_ = nullptr;
    QMenu* castSourceMenu_ = nullptr;
    QAction* castFromMainScreen_ = nullptr;
    QAction* castFromExpandScreen_ = nullptr;
    QAction* castFromAppWindow_ = nullptr;
    QPushButton* filrEdoreButton_ = nullptr;
    QPushButton* masterControlButton_ = nullptr;
    QPushButton* volumeAdjustButton_ = nullptr;
    QLabel* volumeBackGroundImage_ = nullptr;
    QSlider* volumeAdjustSlider_ = nullptr;
    ButtonExpand* setButton_ = nullptr;
    QPushButton* byomBtn_ = nullptr;
    QPointer<QMenu> setButtonMenu_;
};

}  // namespace kavora
