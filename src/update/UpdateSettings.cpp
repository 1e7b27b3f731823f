#include "update/UpdateSettings.h"

#include <QCoreApplication>

#include "platform/UserDefaults.h"

namespace kavora {
namespace {

constexpr char kDefaultEndpoint[] = "https://update.kavora.com/app_update.php";
constexpr char kDefaultAppKey[] = "kV7p2QmX9rL4tW8zN3bH6cJ1dF5gS0aY";
constexpr char kDefaultSignatureText[] = "kavoraupdaterequestok";
constexpr char kDefaultPlatform[] = "macOS";  // what the service expects of this application

QString stringOr(const char* key, const QString& fallback) {
    const UserDefaults& defaults = UserDefaults::standard();
    return defaults.hasStoredValue(QString::fromLatin1(key))
               ? defaults.stringForKey(QString::fromLatin1(key))
               : fallback;
}

}  // namespace

UpdateSettings UpdateSettings::current() {
    const QString appDir = QCoreApplication::applicationDirPath();
    UpdateSettings s;
    s.endpoint = stringOr(kKavoraUpdateEndpoint, QString::fromLatin1(kDefaultEndpoint));
    s.allowPlainHttp =
        UserDefaults::standard().boolForKey(QString::fromLatin1(kKavoraUpdateAllowPlainHttp));
    s.appKey = stringOr(kKavoraUpdateAppKey, QString::fromLatin1(kDefaultAppKey));
    s.signatureText =
        stringOr(kKavoraUpdateSignatureText, QString::fromLatin1(kDefaultSignatureText));
    s.platform = stringOr(kKavoraUpdatePlatform, QString::fromLatin1(kDefaultPlatform));
    s.publicKeyPath = stringOr(kKavoraUpdatePublicKey,
                               appDir + QStringLiteral("/../share/kavora/update-key.pem"));
    s.relaunchToolPath =
        stringOr(kKavoraUpdateRelaunchTool, appDir + QStringLiteral("/Autoupdate"));
    s.bundlePath = stringOr(kKavoraUpdateBundlePath, appDir);
    return s;
}

}  // namespace kavora
