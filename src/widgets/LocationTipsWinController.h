#pragma once
// The location tip: asks for the location permission where the platform withholds the Wi-Fi
// network's name without it. Linux has no such permission, so the location service reports it
// granted and checkLocationTips shows nothing there.
#include "widgets/PromptWindow.h"

namespace kavora {

class LocationTipsWinController : public PromptWindow {
    Q_OBJECT
public:
    static LocationTipsWinController* sharedLocationTipWindow();

    PlainTextLabel* tipsLabel() const { return title_; }
    FlatButton* cancelBtn() const { return secondary_; }
    FlatButton* confirmBtn() const { return primary_; }

    // The start-up check: shows the tip floating unless the location status is granted (> 0).
    static void checkLocationTips();

    void confirmBtnClickAction();
    void cancelBtnClickAction();

protected:
    void primaryClicked() override { confirmBtnClickAction(); }
    void secondaryClicked() override { cancelBtnClickAction(); }

private:
    friend LocationTipsWinController* sharedWindow<LocationTipsWinController>();
    LocationTipsWinController();
};

}  // namespace kavora
