#include "session/SenderName.h"

#include <pwd.h>
#include <unistd.h>

#include "core/UserDefaultsKeys.h"
#include "platform/UserDefaults.h"

namespace kavora {
namespace {

QString loginName() {
    const QString user = qEnvironmentVariable("USER");
    if (!user.isEmpty()) return user;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    return {};
}

}  // namespace

QString senderNameForReceiver() {
    const QString stored =
        UserDefaults::standard().stringForKey(QString::fromLatin1(kKavoraMacClientName));
    return stored.isEmpty() ? loginName() : stored;
}

}  // namespace kavora
