/*
 * Falls through from the stored preference to $USER and then to the host environment, and an empty
 * text at either of the first two steps counts as missing.
 */
#include "core/SenderName.h"

#include "core/UserDefaultsKeys.h"
#include "platform/HostEnvironment.h"
#include "platform/UserDefaults.h"

namespace kavora {

QString loginUserName() {
    const QString user = qEnvironmentVariable("USER");
    return user.isEmpty() ? hostEnvironment()->userName() : user;
}

QString senderNameForReceiver() {
    const UserDefaults& defaults = UserDefaults::standard();
    const QString key = QString::fromLatin1(kKavoraMacClientName);
    const QString stored = defaults.hasStoredValue(key) ? defaults.stringForKey(key) : QString();
    return stored.isEmpty() ? loginUserName() : stored;
}

}  // namespace kavora
