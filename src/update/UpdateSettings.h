#pragma once
// What the update talks to and trusts, read from the preferences at each use. Every value has a
// default the update service agrees with; tests and staging point the endpoint elsewhere.
// The application key and the signature text are never logged.
#include <QString>

namespace kavora {

// string: the check script's URL
inline constexpr char kKavoraUpdateEndpoint[] = "KavoraUpdateEndpoint";
// bool; absent: off. Whether the endpoint and the package may be fetched over plain HTTP.
inline constexpr char kKavoraUpdateAllowPlainHttp[] = "KavoraUpdateAllowPlainHttp";
inline constexpr char kKavoraUpdateAppKey[] = "KavoraUpdateAppKey";                // string
inline constexpr char kKavoraUpdateSignatureText[] = "KavoraUpdateSignatureText";  // string
inline constexpr char kKavoraUpdatePlatform[] = "KavoraUpdatePlatform";            // string
// string: a PEM file with the Ed25519 public key that signs the packages
inline constexpr char kKavoraUpdatePublicKey[] = "KavoraUpdatePublicKey";
// string: the relaunch tool that installs a new version and starts it
inline constexpr char kKavoraUpdateRelaunchTool[] = "KavoraUpdateRelaunchTool";
// string: the application's folder, which the relaunch tool replaces (absent: the executable's)
inline constexpr char kKavoraUpdateBundlePath[] = "KavoraUpdateBundlePath";

// The edition serial the service knows this edition by.
inline constexpr char kUpdateEditionSerial[] = "50729384615027394816253049172836";

struct UpdateSettings {
    QString endpoint;
    bool allowPlainHttp = false;
    QString appKey;
    QString signatureText;
    QString platform;
    QString publicKeyPath;
    QString relaunchToolPath;
    QString bundlePath;

    static UpdateSettings current();
};

}  // namespace kavora
