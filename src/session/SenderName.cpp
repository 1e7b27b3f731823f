/*
 * Picks the announced name afresh on each call, so a changed setting counts from the next call; an
 * empty stored name counts as none.
 */
#include "session/SenderName.h"

#include "core/UserDefaultsKeys.h"
#include "platform/UserDefaults.h"
#include "widgets/ModifyDeviceNameWindowController.h"

namespace kavora {

QString senderNameForReceiver() {
    const QString stored =
        UserDefaults::standard().stringForKey(QString::fromLatin1(kKavoraMacClientName));
    return stored.isEmpty() ? ModifyDeviceNameWindowController::loginUserName() : stored;
}

}  // namespace kavora
