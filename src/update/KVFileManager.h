#pragma once
// File operations of the update, with the user's rights first. Where the system answers that
// permission is lacking, an operation would be repeated through a privileged tool; a manager
// made without a tool path (the only kind the update makes) refuses that at once, without asking
// anyone, with "Unable to grant authorization to perform action because it is explicitly turned
// off" (Kavora 4001).
//
// An item exists when its attributes can be read at its path, a final symbolic link not
// followed. Paths longer than 1024 bytes are refused (file 258). Used from one thread at a time.
#include <QString>
#include <memory>

#include "update/UpdateError.h"

namespace kavora {

class KVFileManager {
public:
    // A new manager without a tool path (not a shared one).
    static std::unique_ptr<KVFileManager> defaultManager();
    static std::unique_ptr<KVFileManager> fileManagerWithAuthorizationToolPath(
        const QString& toolPath);
    explicit KVFileManager(QString authorizationToolPath = {});

    // Copies the item (a folder with everything inside it; symbolic links as links, never
    // followed) to destination, whose folder must exist and which must not exist. A copy that
    // fails half-way leaves nothing at destination.
    bool copyItemAtURL(const QString& source, const QString& destination, UpdateError* error);
    // Removes the item and everything below it (a final symbolic link, not what it points to).
    bool removeItemAtURL(const QString& path, UpdateError* error);
    // Linux keeps no quarantine mark on downloaded files: this only checks that the root exists.
    bool releaseItemFromQuarantineAtRootURL(const QString& root, UpdateError* error);

    const QString& authorizationToolPath() const { return authorizationToolPath_; }

private:
    bool acquireAuthorization(UpdateError* error);
    bool authorizeAndExecuteCommand(const QString& command, const QString& source,
                                    const QString& destination, UpdateError* error);

    QString authorizationToolPath_;
};

// Whether a path fits the 1024 bytes that the lower-level calls and the tool take.
bool fitsFileSystemRepresentation(const QString& path);

}  // namespace kavora
