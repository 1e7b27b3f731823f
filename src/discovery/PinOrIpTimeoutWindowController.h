#pragma once
// The tip for a receiver to which no command socket could be made. Its button closes it.
#include "widgets/OneButtonTipWindow.h"

namespace kavora {

class PinOrIpTimeoutWindowController : public OneButtonTipWindow {
    Q_OBJECT
public:
    static PinOrIpTimeoutWindowController* sharedInteractionTipWindow();

    PlainTextLabel* pinOrIpTimeout_multiText() const { return text_; }
    FlatButton* pinOrIpTimeout_button() const { return button_; }

    void pinOrIpTimeout_buttonClickAction() { close(); }

protected:
    void buttonClicked() override { pinOrIpTimeout_buttonClickAction(); }

private:
    friend PinOrIpTimeoutWindowController* sharedWindow<PinOrIpTimeoutWindowController>();
    PinOrIpTimeoutWindowController();
};

}  // namespace kavora
