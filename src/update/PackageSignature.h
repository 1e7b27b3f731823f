#pragma once
// The update package's signature: Ed25519 over the package's bytes, made with the update key
// whose public half is a PEM file named by the update settings. The signature is served beside
// the package as its raw 64 bytes, or as their base64 text.
#include <QByteArray>
#include <QString>

namespace kavora {

// True when the signature verifies; otherwise false with the reason (for the log) set.
bool verifyPackageSignature(const QString& packagePath, const QByteArray& signature,
                            const QString& publicKeyPath, QString* reason);

}  // namespace kavora
