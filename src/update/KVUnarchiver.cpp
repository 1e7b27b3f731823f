#include "update/KVUnarchiver.h"

#include "update/KVDiskImageUnarchiver.h"

namespace kavora {

std::shared_ptr<KVUnarchiverProtocol> KVUnarchiver::unarchiverForPath(
    const QString& archivePath, const QString& /*hostBundlePath*/,
    const std::optional<QString>& decryptionPassword, const DiskImageTools& tools) {
    if (!KVDiskImageUnarchiver::canUnarchivePath(archivePath)) return nullptr;
    return std::make_shared<KVDiskImageUnarchiver>(archivePath, decryptionPassword, tools);
}

}  // namespace kavora
