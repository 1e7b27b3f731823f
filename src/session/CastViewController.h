#pragma once
// The casting screen: while a cast runs (or the sender waits in the waiting room) the main window
// shows it in place of the session screen. It shows the receiver's name and address, the link
// quality, a picture with a label that says whether the cast runs or is paused, the waiting-room
// tip, and the controls: full screen, disconnect, pause and resume, stop, file share, the camera
// and the gear menu. It owns no cast logic: every control goes to its CastOperator. It also
// serves the receiver's request for the on-screen keyboard ("toggleKeyboardViewer").
//
// Pause first puts the main window away; the operator hears of the pause 0.2 s after a window
// reports that it was minimised, or after Timings::pauseMiniaturizeFallback when the window
// system never reports it. Resume reaches the operator at the click.
//
// Main thread only. Laid out like the session screen: a drawing of 760 x 420 points in the
// middle of the page under a top band as wide as the page; frames count y from the bottom.
#include <QMenu>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <memory>

#include "widgets/ButtonExpand.h"
#include "widgets/SettingsMenu.h"

class QFrame;
class QLabel;
class QPushButton;
class QSlider;

namespace kavora {

class CastOperator;
class FlatButton;
class KeyboardReqWindow;
class PlainTextLabel;

class CastViewController : public QWidget, public ButtonExpandOperator {
    Q_OBJECT
public:
    // The operator outlives the screen; the menu's About, name and Log items are the session's.
    CastViewController(CastOperator* castDelegate, SettingsMenu::Actions menuActions,
                       QWidget* parent = nullptr);
    ~CastViewController() override;

    CastOperator* castDelegate() const { return castDelegate_; }
    void setCastDelegate(CastOperator* castDelegate) { castDelegate_ = castDelegate; }

    // Control actions.
    void cast_fullScreenButtonClickAction();
    void cast_disconnectButtonClickAction();
    void cast_pauseButtonClickAction();
    void cast_stopButtonClickAction();
    void cast_filrEdoreButtonClickAction();
    void cast_byomBtnClickAction();
    void castView_buttonExpand_mouseDownOperator(const QMouseEvent& event) override;

    // What the session shows here.
    void setDeviceName(const QString& name);
    void setSignalImage(const QString& imageName);
    void setCameraButton(const QString& imageName, bool enabled);
    // castState 2: the leave-full-screen look; anything else the full-screen look.
    void setFullScreenState(std::int64_t castState);
    // multiScreen 1 hides the full-screen control.
    void setMultiScreen(std::int64_t multiScreen);
    // The waiting-room tip shows (true), or the full-screen control does.
    void setWaitingRoom(bool waiting);

    // The receiver's request for the on-screen keyboard.
    void toggleKeyboardViewer();
    void showKbodWindow();
    // A window reported that it was minimised.
    void afterWindowMiniaturizePack();
    void packPauseCastClick();

    bool isPauseCast() const { return isPauseCast_; }
    bool isClickPauseCast() const { return isClickPauseCast_; }

    // Outlets.
    QFrame* cast_boxView() const { return boxView_; }
    PlainTextLabel* cast_connectToLable() const { return connectToLabel_; }
    PlainTextLabel* cast_connectDeviceName() const { return deviceName_; }
    PlainTextLabel* cast_connectDeviceIp() const { return deviceIp_; }
    QPushButton* cast_fullScreenButton() const { return fullScreenButton_; }
    PlainTextLabel* cast_fullScreenLabel() const { return fullScreenLabel_; }
    FlatButton* cast_disconnectButton() const { return disconnectButton_; }
    PlainTextLabel* cast_disconnectLabel() const { return disconnectLabel_; }
    QLabel* cast_signalImage() const { return signalImage_; }
    QLabel* cast_imageView() const { return imageView_; }
    PlainTextLabel* cast_imageViewLabel() const { return imageViewLabel_; }
    QPushButton* cast_pauseButton() const { return pauseButton_; }
    QPushButton* cast_stopButton() const { return stopButton_; }
    QPushButton* cast_filrEdoreButton() const { return filrEdoreButton_; }
    QPushButton* cast_byomBtn() const { return byomBtn_; }
    ButtonExpand* cast_setButton() const { return setButton_; }
    PlainTextLabel* cast_waitingRoomTips() const { return waitingRoomTips_; }
    QMenu* setButtonMenu() const { return setButtonMenu_; }
    KeyboardReqWindow* keybodWindows() const { return keybodWindows_.get(); }
    // The pictures' names, as last set.
    QString signalImageName() const { return signalImageName_; }
    QString byomImageName() const { return byomImageName_; }
    QString pauseImageName() const { return pauseImageName_; }
    QString fullScreenImageName() const { return fullScreenImageName_; }

    static constexpr int kViewWidth = 760;
    static constexpr int kViewHeight = 420;
    QPoint designOrigin() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void cast_initViewLabel();
    void cast_initValue();
    void cast_initListen();
    void placeFromBottom(QWidget* widget, int x, int y, int width, int height);
    void setPauseLook(bool paused);
    void maintainAspectRatioAction();
    void updateFullScreenVisibility();

    CastOperator* castDelegate_;
    SettingsMenu::Actions menuActions_;
    std::unique_ptr<KeyboardReqWindow> keybodWindows_;
    QTimer pauseAfterMiniaturize_;
    QTimer pauseFallback_;
    bool isClickPauseCast_ = false;
    bool isPauseCast_ = false;
    bool waitingRoom_ = false;
    bool multiScreenHidden_ = false;
    QString signalImageName_, byomImageName_, pauseImageName_, fullScreenImageName_;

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
    QPushButton* pauseButton_ = nullptr;
    QPushButton* stopButton_ = nullptr;
    QPushButton* filrEdoreButton_ = nullptr;
    QPushButton* byomBtn_ = nullptr;
    QPushButton* masterControlButton_ = nullptr;
    QPushButton* volumeAdjustButton_ = nullptr;
    QPushButton* screenGroupButton_ = nullptr;
    QLabel* volumeBackGroundImage_ = nullptr;
    QSlider* volumeAdjustSlider_ = nullptr;
    ButtonExpand* setButton_ = nullptr;
    PlainTextLabel* waitingRoomTips_ = nullptr;
    QPointer<QMenu> setButtonMenu_;
};

}  // namespace kavora
