#pragma once
// Picks the unarchiver for a downloaded package. Only update images are taken: a name ending
// in ".dmg" (case-sensitive), the name the update service gives its packages.
#include <QString>
#include <memory>
#include <optional>

#include "update/DiskImageTools.h"
#include "update/UnarchiverNotifier.h"

namespace kavora {

class KVUnarchiverProtocol {
public:
    virtual ~KVUnarchiverProtocol() = default;
    // Returns at once; the results arrive on the main thread. The work keeps the unarchiver and
    // both blocks alive until it ends.
    virtual void unarchiveWithCompletionBlock(UnarchiverNotifier::CompletionBlock completionBlock,
                                              UnarchiverNotifier::ProgressBlock progressBlock) = 0;
    virtual QString description() const = 0;
};

class KVUnarchiver {
public:
    // None when no unarchiver takes the path. The host bundle path is not used.
    static std::shared_ptr<KVUnarchiverProtocol> unarchiverForPath(
        const QString& archivePath, const QString& hostBundlePath,
        const std::optional<QString>& decryptionPassword,
        const DiskImageTools& tools = DiskImageTools::standard());
};

}  // namespace kavora
