#pragma once
// The support archive of the log folder, and the removal of old archives.
#include <QDateTime>
#include <QString>
#include <functional>

namespace kavora::KavoraGlobal {

// "<bundle name>MacClientLog" with every space removed.
QString logArchivePrefix();
// "<prefix>-yyyy-MM-dd-HH-mm-ss.zip" for the given local time.
QString logArchiveName(const QDateTime& localTime);

// Deletes, directly inside folder, the ".zip" entries whose names contain the prefix; with
// isDeleteServerLog also those whose names contain "serverlog". Every deletion is logged.
void deleteZipFilesInLogDirectory(const QString& folder, bool isDeleteServerLog);

// Writes a zip of every file under folder (relative names, no directory entries, symbolic links
// not followed, the archive itself left out). True when the archive was completed.
bool zipFolderAtPath(const QString& folder, const QString& destination);

// The log menu items' operation: reveals the folder, then writes "<prefix>-<now>.zip" inside it
// on a worker thread and reports the result on the main thread (logged; done is optional).
// Where the folder could not be shown (the desktop has no handler for folders), showArchive is
// called with the archive once it is written, so that the user learns where it is.
struct CreateZipLogHooks {
    // True when the desktop showed the folder. Default: the desktop's file viewer.
    std::function<bool(const QString& folder)> reveal;
    std::function<void(bool ok, const QString& archive)> done;
    std::function<void(const QString& archive)> showArchive;
    std::function<QDateTime()> now;
};
void createZipLog(const QString& folder, const CreateZipLogHooks& hooks = {});

}  // namespace kavora::KavoraGlobal
