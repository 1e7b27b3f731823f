#pragma once
// The connected-session screen: the view of one session (ConnectedSession, which it makes and
// owns). It shows the receiver's name and address, the link quality and the camera button, and
// offers Cast, the receiver-screen preview, the cast source, file share, the camera, Disconnect
// and the gear menu; what the buttons do, the session decides.
//
// Main thread only. After the disconnect the screen stays alive off screen until the next
// session replaces it; its session has let go of everything by then.
#include <QMenu>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

#include "session/ConnectSucceedOperator.h"
#include "session/ConnectedSession.h"
#include "session/SessionServices.h"
#include "session/SessionView.h"
#include "widgets/ButtonExpand.h"

class QFrame;
class QLabel;
class QAction;
class QPushButton;
class QSlider;

namespace kavora {

class FlatButton;
class PlainTextLabel;

class ConnectSucceedViewController : public QWidget,
                                     public ButtonExpandOperator,
                                     private SessionView {
    Q_OBJECT
public:
    explicit ConnectSucceedViewController(SessionServices services = {}, QWidget* parent = nullptr);
    ~ConnectSucceedViewController() override;

    QWidget* view() { return this; }
    ConnectedSession& session() { return *session_; }
    // Builds the view, then starts the session; once the view is the main window's content.
    void viewDidLoad();
    // Not owned: the list screen, told at the end of the disconnect.
    void setConnectSucceedDelegate(ConnectSucceedOperator* delegate) {
        session_->setConnectSucceedDelegate(delegate);
    }

    // The whole disconnect, and its second half.
    void cast_disConnectOperator() { session_->cast_disConnectOperator(); }
    void connectSucced_disconnect() { session_->connectSucced_disconnect(); }
    bool isEnded() const { return session_->isEnded(); }

    // Buttons.
    void connectSucceed_disconnectButtonClickAction() {
        session_->connectSucceed_disconnectButtonClickAction();
    }
    void connectSucceed_castButtonClickAction() {
        session_->connectSucceed_castButtonClickAction();
    }
    void connectSucceed_ifpButtonClickAction() { session_->connectSucceed_ifpButtonClickAction(); }
    void byomBtnClickPack() { session_->byomBtnClickPack(); }
    // The cast-source menu's items: 0 the main screen, 1 the extended screen.
    void castSourceMenuItemAction(std::int64_t type);
    void updateCastSourceUIPosPack();

    // The gear menu (its Log item collects the receiver's log).
    void connectView_buttonExpand_mouseDownOperator(const QMouseEvent& event) override;
    QMenu* setButtonMenu() const { return setButtonMenu_; }
    void aboutMenuItemAction();
    void nameMenuItemAction();
    void logMenuItemAction();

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
    void connectSucceed_initViewLabel();
    void placeFromBottom(QWidget* widget, int x, int y, int width, int height);
    void focusWindowChanged();

    // SessionView.
    void showReceiverName(const QString& name) override;
    void showPreviewChoice(bool preview) override;
    void setSignalImage(const QString& imageName) override;
    void setCameraButtons(const QString& imageName, bool enabled) override;
    bool isCameraButtonEnabled() const override;
    void showSessionView() override;
    void showCastingView(QWidget* castView) override;
    void bringWindowToFront() override;
    void releaseWindowMouse() override;
    void showTip(const QString& textKey, const QString& buttonKey,
                 const QString& identifier) override;
    bool isTipWindowVisible() const override;
    void closeTipWindow() override;
    void closePermissionWindow() override;
    QString tipIdentifier() const override;
    void showRequestWindow(const QString& text, const QString& identifier) override;
    void closeRequestWindow() override;
    QString requestWindowIdentifier() const override;
    void restoreRequestWindowTitles() override;
    void closeSettingsMenu() override;
    SettingsMenu::Actions settingsMenuActions() override;

    std::function<void()> showAbout_;
    std::unique_ptr<ConnectedSession> session_;
    bool loaded_ = false;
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
