#pragma once
// The waiting tip of the About window's update check: a text and a spinner. One per process.
#include "widgets/TipWindow.h"

namespace kavora {

class CircularProgressIndicator;
class PlainTextLabel;

class UpdatingTipsWindowController final : public TipWindow {
    Q_OBJECT
public:
    static UpdatingTipsWindowController* sharedUpdatingTipsWindow();

    // Floating, the spinner turning.
    void showTip();
    PlainTextLabel* updatingTips_tipsLabel() const { return label_; }
    CircularProgressIndicator* updatingTips_tipsCircularIndicator() const { return indicator_; }

protected:
    void stopModalAction() override;

private:
    friend UpdatingTipsWindowController* sharedWindow<UpdatingTipsWindowController>();
    UpdatingTipsWindowController();

    PlainTextLabel* label_;
    CircularProgressIndicator* indicator_;
};

}  // namespace kavora
