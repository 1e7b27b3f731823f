/*
 * Fills a one-button tip window with its localized text and button title, then fits the window to
 * them; callers reach the shared instance through the static accessor, since the constructor is
 * private.
 */
#include "discovery/PinOrIpTimeoutWindowController.h"

#include "core/LocalizedText.h"
#include "widgets/FlatButton.h"
#include "widgets/PlainTextLabel.h"

namespace kavora {

PinOrIpTimeoutWindowController* PinOrIpTimeoutWindowController::sharedInteractionTipWindow() {
    return sharedWindow<PinOrIpTimeoutWindowController>();
}

PinOrIpTimeoutWindowController::PinOrIpTimeoutWindowController() {
    text_->setStringValue(localizedString(QStringLiteral("PinOrIpTimeout_MultiText")));
    button_->setTitle(localizedString(QStringLiteral("ConfirmButton")));
    fitToContents();
}

}  // namespace kavora
