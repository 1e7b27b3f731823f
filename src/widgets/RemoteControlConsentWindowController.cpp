/*
 * Asks whether the chosen receiver may control this computer and stores the answer through
 * PermissionUtils. The receiver's key is taken when the question is asked and used when a button
 * is pressed.
 */
#include "widgets/RemoteControlConsentWindowController.h"

#include "core/LocalizedText.h"
#include "core/Logger.h"
#include "platform/BundleInfo.h"
#include "widgets/PermissionUtils.h"
#include "widgets/PlainTextLabel.h"
#include "widgets/WidgetIcons.h"

namespace kavora {

RemoteControlConsentWindowController* RemoteControlConsentWindowController::sharedConsentWindow() {
    return sharedWindow<RemoteControlConsentWindowController>();
}

RemoteControlConsentWindowController::RemoteControlConsentWindowController()
    : PromptWindow(icons::permissionImage(56),
                   localizedString(QStringLiteral("RemoteControlConsent_Deny")),
                   localizedString(QStringLiteral("RemoteControlConsent_Allow"))) {
    title_->setStringValue(localizedFormat(QStringLiteral("RemoteControlConsent_Title"),
                                           {QString::fromLatin1(kBundleName)}));
    text_->setStringValue(localizedString(QStringLiteral("RemoteControlConsent_Text")));
}

void RemoteControlConsentWindowController::showQuestion() {
    // The answer is for the receiver asked about, whichever is chosen when it comes.
    receiver_ = PermissionUtils::consentReceiver();
    showPrompt();
}

// With an empty receiver_ nothing is stored and the consent stays unasked. Closing by other means
// never gets here, so that leaves the stored consent as it was.
void RemoteControlConsentWindowController::primaryClicked() {
    PermissionUtils::setRemoteControlConsentFor(receiver_, true);
    KVLogInfo("remote control allowed by the user");
    close();
}

// Stores an explicit false, which reads back as kDenied, so requestRemoteControlConsentOnce()
// stops asking; opening the accessibility pane still brings the question back.
void RemoteControlConsentWindowController::secondaryClicked() {
    PermissionUtils::setRemoteControlConsentFor(receiver_, false);
    KVLogInfo("remote control refused by the user");
    close();
}

}  // namespace kavora
