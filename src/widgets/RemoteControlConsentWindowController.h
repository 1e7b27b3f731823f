#pragma once
// The question whether receivers may drive this computer's pointer and keyboard while it casts.
// The answer is kept (PermissionUtils::remoteControlConsent); closing the window without an
// answer keeps nothing, so the question comes again.
#include "widgets/PromptWindow.h"

namespace kavora {

class RemoteControlConsentWindowController : public PromptWindow {
    Q_OBJECT
public:
    static RemoteControlConsentWindowController* sharedConsentWindow();

    FlatButton* allowButton() const { return primary_; }
    FlatButton* denyButton() const { return secondary_; }

    // Shows the question floating, whatever was answered before (once any other question that
    // shows has been answered).
    void showQuestion();

protected:
    void primaryClicked() override;
    void secondaryClicked() override;

private:
    QString receiver_;  // whom the question shown is about (PermissionUtils::consentReceiver)
    friend RemoteControlConsentWindowController*
    sharedWindow<RemoteControlConsentWindowController>();
    RemoteControlConsentWindowController();
};

}  // namespace kavora
