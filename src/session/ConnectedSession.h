#pragma once
// One session with one receiver, apart from the screen that shows it: the session-control
// channel (feature bit 20), the direct-cast channel (not for Windows or Telm receivers), the
// link-quality ping, the camera bridge, the receiver-screen windows, the session's parts (the
// cast, the moderator's rules, the authorization session, file sharing) and the flags that tie
// them together; what the receiver's messages and the screen's buttons do; and the one fixed
// teardown that ends with the operator (the list screen).
//
// The session decides and its SessionView shows. Main thread only. After the teardown the
// session stays alive until its screen goes, but it has let go of its channels, timers and
// observers: nothing of it reaches the screen any more.
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>

#include "byom/BYOMManager.h"
#include "platform/AsyncSocket.h"
#include "preview/HostPreviewWindows.h"
#include "session/ConnectSucceedOperator.h"
#include "session/DirectCastChannel.h"
#include "session/ModeratorPolicy.h"
#include "session/SessionControlChannel.h"
#include "session/SessionServices.h"

namespace kavora {

class LinkQuality;
class SessionView;

class ConnectedSession : public QObject,
                         public BYOMManagerOperator,
                         private SessionControlOperator,
                         private DirectCastOperator {
public:
    // The parts are made here, from the services' factories.
    explicit ConnectedSession(SessionView& view, SessionServices services = {},
                              QObject* parent = nullptr);
    ~ConnectedSession() override;

    SessionView& view() { return view_; }
    // The start-up once the screen is built, in this order: the initial values with the camera
    // bridge, the observers, the session-control channel, the direct-cast channel, the ping, the
    // file server, the main window to the front. Once only.
    void start();
    // Not owned: the list screen, told at the end of the teardown.
    void setConnectSucceedDelegate(ConnectSucceedOperator* delegate) { delegate_ = delegate; }
    ConnectSucceedOperator* connectSucceedDelegate() const { return delegate_; }

    // The whole disconnect, and its second half.
    void cast_disConnectOperator();
    void connectSucced_disconnect();
    bool isEnded() const { return ended_; }

    // What the screen's buttons do.
    void connectSucceed_disconnectButtonClickAction();
    void connectSucceed_castButtonClickAction();
    void connectSucceed_ifpButtonClickAction();
    void byomBtnClickPack();
    // The file-share buttons (the casting screen's refuses in the waiting room first).
    void filrEdoreButtonClickPack();
    // The session's values that the moderator's rules read.
    ModeratorSnapshot moderatorSnapshot() const;

    // Tips of the shared tip window (the request window closed first); the request tip also
    // starts the pending request's time limit.
    void creatWarnWindow(const QString& textKey, const QString& buttonKey,
                         const QString& identifier);
    void showRequestTip(const QString& identifier);
    void stopInteractionTipWindowTimer();
    const QTimer& interactionTipWindowTimer() const { return interactionTipWindowTimer_; }

    // The main window became the focused window: a preview that the receiver asked for while
    // a cast ran opens now.
    void windowDidShow();

    // BYOMManagerOperator.
    void byomStatusChangedEvent(const ByomStatus* status) override;

    // The session-control channel's operations that other parts use.
    void packReplyInfoToReceiver();
    void sendSessionMessage(const QJsonObject& message);
    // Re-creates the command socket to the receiver, with the session as its delegate.
    void adjustSockConfig(const QString& address);
    // The delegate the session gives the command socket it re-creates.
    AsyncSocketDelegate* commandSocketDelegate() { return &commandSocketReader_; }
    void judgeIfpReconnect();

    // The receiver-screen windows (opened by the cast part), and the 3 s guards.
    HostPreviewWindows& previewWindows() { return previewWindows_; }
    void closePreviewWindows() { previewWindows_.closeAll(); }
    void ifpWindowWillClose();
    bool isStartPreviewFlag() const { return isStartPreviewFlag_; }
    void setStartPreviewFlag();  // set, cleared 3 s later
    bool isExitPreviewFlag() const { return isExitPreviewFlag_; }
    bool isNeedEnterPreview() const { return isNeedEnterPreview_; }

    // Fields the other parts read.
    const QString& host() const { return host_; }
    bool isSupportMasterControl() const { return isSupportMasterControl_; }
    bool isIniativeDisconnect() const { return isIniativeDisconnect_; }
    bool isSafeMode() const { return isSafeMode_; }
    std::int64_t supportMirrorType() const { return supportMirrorType_; }
    std::int64_t currentHardCodeState() const { return currentHardCodeState_; }
    bool isRsFirstTime() const { return isRsFirstTime_; }
    void setIsRsFirstTime(bool value) { isRsFirstTime_ = value; }
    // Whether the current cast answers the receiver's invitation.
    bool isInviteCast() const { return isInviteCast_; }
    void setIsInviteCast(bool value) { isInviteCast_ = value; }
    CastControl& castControl() { return *castControl_; }
    ModeratorRules& moderator() { return *moderator_; }
    AuthorizationSession& authorization() { return *authorization_; }
    FileSharing& fileSharing() { return *fileSharing_; }
    SessionControlChannel* masterControlChannel() const { return masterControl_.get(); }
    DirectCastChannel* directCastChannel() const { return directCast_.get(); }
    LinkQuality* linkQuality() const { return ping_.get(); }

private:
    // Start-up steps.
    void connectSucceed_initValue();
    void connectSucceed_initListen();

    // The session screen and, when there is one, the casting screen.
    void setSignalImage(const QString& imageName);
    void setCameraButtons(const QString& imageName, bool enabled);
    void showReceiverName(const QString& name);
    void stopBYOMPack();
    void removeObservers();
    bool isPreviewOpen() const;
    // Does what the moderator's decision says; start runs the action itself.
    void carryOut(const ModeratorDecision& decision, const std::function<void()>& start);

    // SessionControlOperator / DirectCastOperator (ConnectedSessionChannels.cpp).
    void sessionControlDidReceive(SessionMessageKind kind, const QJsonObject& message) override;
    void sessionControlDidReconnect() override;
    void sessionControlDidGiveUp() override;
    void directCastDidReceiveCommand(std::int64_t command) override;
    void replyHeartbeat(const QJsonObject& message);
    void replyClientInfo(const QJsonObject& message);
    void reportInfo(const QJsonObject& message);
    void disconnectClient();

    // The command socket's delegate while the session holds it: the receiver's replies to the
    // commands sent on it are read and logged; none of them changes the session.
    struct CommandSocketReader : AsyncSocketDelegate {
        void socketDidReadData(AsyncSocket* sock, const QByteArray& data, long tag) override;
        void socketDidDisconnect(AsyncSocket* sock,
                                 const std::optional<SocketError>& error) override;
    };

    SessionView& view_;
    SessionServices services_;
    CommandSocketReader commandSocketReader_;
    // The receiver-screen windows outlive the parts: the cast part opens them.
    HostPreviewWindows previewWindows_;
    std::unique_ptr<CastControl> castControl_;
    std::unique_ptr<ModeratorRules> moderator_;
    std::unique_ptr<AuthorizationSession> authorization_;
    std::unique_ptr<FileSharing> fileSharing_;
    BYOMManager* byom_;
    ConnectSucceedOperator* delegate_ = nullptr;

    std::unique_ptr<SessionControlChannel> masterControl_;
    std::unique_ptr<DirectCastChannel> directCast_;
    std::unique_ptr<LinkQuality> ping_;

    QTimer interactionTipWindowTimer_;
    QTimer resetStartPreviewFlagTimer_;
    QTimer resetExitPreviewFlagTimer_;

    QString host_;
    bool started_ = false;
    bool ended_ = false;
    // A cast the receiver starts by itself in a session nobody chose it for: asked once.
    enum class ReceiverCast { NotAsked, Asking, Allowed, Refused };
    ReceiverCast receiverCast_ = ReceiverCast::NotAsked;
    void startReceiverCast();
    bool isSupportMasterControl_ = false;
    bool isIniativeDisconnect_ = true;
    bool isSafeMode_ = false;
    bool isRsFirstTime_ = false;
    bool isInviteCast_ = false;
    bool isStartPreviewFlag_ = false;
    bool isExitPreviewFlag_ = false;
    bool isNeedEnterPreview_ = false;
    std::int64_t supportMirrorType_ = 1;
    std::int64_t currentHardCodeState_ = -1;
    std::int64_t currentIsServerByomAlled_ = -1;
    std::int64_t currentIsServerCameraAvaliable_ = -1;
};

}  // namespace kavora
