#pragma once
// The failure tip: the connection led nowhere, or the receiver refused the password. Its
// re-enter link (identified by why the tip is shown) closes the tip and, for a refused
// password of an address or list connection, opens the password window again.
#include "widgets/TipWindow.h"

class QLabel;

namespace kavora {

class EnterPinWindowController;
class LLCustomBtn;
class PlainTextLabel;

class PinOrIpFailWindowController : public TipWindow {
    Q_OBJECT
public:
    static PinOrIpFailWindowController* sharedInteractionTipWindow();

    QLabel* pinOripFail_imageView() const { return imageView_; }
    PlainTextLabel* pinOripFail_tips() const { return tips_; }
    LLCustomBtn* pinOripFail_reEnterButton() const { return reEnterButton_; }
    EnterPinWindowController* enterPinWindowController() const { return enterPinWindow_; }

    // Shows the tip floating, the link identified as given, the window title shown or not.
    void showWithIdentifier(const QString& reEnterIdentifier, bool hideTitle);
    void setTitleHidden(bool hidden);
    bool isTitleHidden() const { return windowTitle().isEmpty(); }

    void reEnterButtonClickAction();

protected:
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    friend PinOrIpFailWindowController* sharedWindow<PinOrIpFailWindowController>();
    PinOrIpFailWindowController();

    QLabel* imageView_;
    PlainTextLabel* tips_;
    LLCustomBtn* reEnterButton_;
    EnterPinWindowController* enterPinWindow_ = nullptr;  // the shared one, once reopened
};

}  // namespace kavora
