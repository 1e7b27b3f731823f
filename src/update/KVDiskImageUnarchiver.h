#pragma once
// Opens an update image at a private mount point, copies the items at its top level into the
// folder that holds the image, and detaches it; on a background thread, with the results on the
// main thread. Progress: 0.125 once the tool has started, 0.5 once it is done, then
// 0.5 + k / (2n) as the k-th of n top-level items is copied (unreadable items are skipped).
// Once mounted, an image is always detached, whatever happens while copying; success is
// reported before that.
#include <QString>
#include <memory>
#include <optional>

#include "update/DiskImageTools.h"
#include "update/KVUnarchiver.h"

namespace kavora {

class KVDiskImageUnarchiver final : public KVUnarchiverProtocol,
                                    public std::enable_shared_from_this<KVDiskImageUnarchiver> {
public:
    static bool canUnarchivePath(const QString& path);

    KVDiskImageUnarchiver(QString archivePath, std::optional<QString> decryptionPassword,
                          DiskImageTools tools = DiskImageTools::standard());

    void unarchiveWithCompletionBlock(UnarchiverNotifier::CompletionBlock completionBlock,
                                      UnarchiverNotifier::ProgressBlock progressBlock) override;
    QString description() const override;

    const QString& archivePath() const { return archivePath_; }
    const std::optional<QString>& decryptionPassword() const { return decryptionPassword_; }

    // The work itself, on the calling thread; reports through the notifier.
    void extractDMGWithNotifier(const UnarchiverNotifier& notifier) const;

private:
    QString newMountPoint() const;

    const QString archivePath_;
    const std::optional<QString> decryptionPassword_;
    const DiskImageTools tools_;
};

}  // namespace kavora
