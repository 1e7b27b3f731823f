#pragma once
// The About window. Its first show loads it and registers its observers for the rest of the
// process; from then on it answers the About flow's check:
//
//   "noNeedUpdate"            the waiting tip closes, a tip says "Master_Update"
//   "update_requestFail"      the waiting tip closes, a tip says "Update_ConnectFail"
//   "popUpdateDialog"         the waiting tip closes, its own update dialog shows (fromType 1)
//   "KavoraStartUpdate"       the waiting tip closes, its update controller updates
//   "update_checkEnded" (1)   the waiting tip closes, whatever the outcome was
//   "TerminateSelfForUpdate"  the application ends
//
// Closing the window closes the waiting tip and the tip window.
#include <functional>
#include <memory>

#include "update/AboutWindowController.h"
#include "update/UpdateController.h"
#include "update/UpdateDetailDialog.h"
#include "widgets/TipWindow.h"

class QLabel;

namespace kavora {

class FlatButton;
class OtherTipWindowController;
class PlainTextLabel;
class UpdatingTipsWindowController;

class AboutWindow final : public TipWindow, public AboutWindowController {
    Q_OBJECT
public:
    static AboutWindow* shared();

    void showWindow() override;

    // What the window makes and does; tests change them before its first show.
    std::function<std::unique_ptr<UpdateController>()> makeUpdateController;
    std::function<std::unique_ptr<UpdateDetailDialog>()> makeUpdateDialog;
    std::function<void()> terminate;

    void about_versionUpdateButtonClickAction();
    void about_privacyPolicyButtonClickAction() {}
    void about_serviceAgreementButtonClickAction() {}
    void UpdateNotificationReceived();
    void showUpdatingTipsWindow();
    void creatOtherTipWindow(const QString& text, const QString& buttonTittle,
                             const QString& buttonIdentify);

    // Whether the foot lines take the small light type for a stored language: pt-BR, or any
    // language with "es" in it.
    static bool footUsesSmallLightType(const QString& language);

    PlainTextLabel* about_windowTipTittle() const { return title_; }
    PlainTextLabel* about_appName() const { return appName_; }
    PlainTextLabel* about_appVersion() const { return appVersion_; }
    FlatButton* about_versionUpdateButton() const { return updateButton_; }
    FlatButton* about_privacyPolicyButton() const { return privacyButton_; }
    FlatButton* about_serviceAgreementButton() const { return agreementButton_; }
    PlainTextLabel* about_copyRightOne() const { return copyRightOne_; }
    PlainTextLabel* about_copyRightTwo() const { return copyRightTwo_; }
    UpdateDetailDialog* updateDialog() const { return updateDialog_.get(); }
    UpdateController* updateController() const { return updateController_.get(); }

private:
    friend AboutWindow* sharedWindow<AboutWindow>();
    AboutWindow();
    void windowDidLoad();
    void addListen();
    void closeWaitingTip();
    void noNeedUpdate();
    void update_requestFail();
    void popUpdateDialog(const QString& notes);
    void StartUpdate();
    void windowWillCloseAction();

    bool loaded_ = false;
    QLabel* imageView_;
    PlainTextLabel* title_;
    PlainTextLabel* appName_;
    PlainTextLabel* appVersion_;
    FlatButton* updateButton_;
    FlatButton* privacyButton_;
    PlainTextLabel* separateLabel_;
    FlatButton* agreementButton_;
    PlainTextLabel* copyRightOne_;
    PlainTextLabel* copyRightTwo_;
    std::unique_ptr<UpdateDetailDialog> updateDialog_;
    std::unique_ptr<UpdateController> updateController_;
    OtherTipWindowController* otherTipWindowController_ = nullptr;
    UpdatingTipsWindowController* updatingTipsWindowController_ = nullptr;
};

}  // namespace kavora
