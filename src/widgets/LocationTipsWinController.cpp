/*
 * Builds a shared two-button prompt and shows it floating while the location status is zero or
 * below. Confirm hands over to the location settings and cancel just closes. Neither answer is
 * recorded, so checkLocationTips shows the prompt again on a later call as long as the status
 * stays there.
 */
#include "widgets/LocationTipsWinController.h"

#include "core/KVLocationServer.h"
#include "core/LocalizedText.h"
#include "widgets/PermissionUtils.h"
#include "widgets/PlainTextLabel.h"
#include "widgets/WidgetIcons.h"

namespace kavora {

LocationTipsWinController* LocationTipsWinController::sharedLocationTipWindow() {
    return sharedWindow<LocationTipsWinController>();
}

LocationTipsWinController::LocationTipsWinController()
    : PromptWindow(icons::locationImage(56),
                   localizedString(QStringLiteral("CancelButton_Invitate")),
                   localizedString(QStringLiteral("GetPermission_Button_Setting"))) {
    title_->setStringValue(localizedString(QStringLiteral("GetPermission_Title_LocationInfo")));
    // The title holds the whole message here, so the body label is hidden.
    text_->hide();
}

void LocationTipsWinController::checkLocationTips() {
    if (KVLocationServer::getLocationServerStatus() > 0) return;
    LocationTipsWinController* tip = sharedLocationTipWindow();
    tip->showWindow();
    tip->setFloatingLevel();
}

void LocationTipsWinController::confirmBtnClickAction() {
    PermissionUtils::openSettings(SettingsPane::LocationServices);
    close();
}

void LocationTipsWinController::cancelBtnClickAction() {
    close();
}

}  // namespace kavora
