#pragma once
// A second one-button tip window of the same make, for the About window's update results. Its
// button only closes it; the identifier is the caller's note of what is shown.
#include "widgets/OneButtonTipWindow.h"

namespace kavora {

class OtherTipWindowController : public OneButtonTipWindow {
    Q_OBJECT
public:
    static OtherTipWindowController* sharedOtherTipWindow();

    PlainTextLabel* otherTipWindow_textLabel() const { return text_; }
    FlatButton* otherTipWindow_button() const { return button_; }

    void creatOtherTipWindow(const QString& message, const QString& buttonTittle,
                             const QString& buttonIdentify) {
        showTip(message, buttonTittle, buttonIdentify);
    }
    void otherTipWindow_buttonClickAction() { close(); }

protected:
    void buttonClicked() override { otherTipWindow_buttonClickAction(); }

private:
    friend OtherTipWindowController* sharedWindow<OtherTipWindowController>();
    OtherTipWindowController() = default;
};

}  // namespace kavora
