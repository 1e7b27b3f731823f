/*
 * Keeps a folder of links, one for the boot volume and one for each usable entry of the mount
 * roots. refresh() first works out the wanted links, then removes links that differ from them,
 * then makes the ones still absent. Nothing is remembered between calls; the folder itself holds
 * the state.
 */
#include "fileshare/FilrEdoreDocumentRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include "core/Logger.h"

namespace kavora {
namespace {

// The name becomes a single entry of the folder, so it may neither lead elsewhere nor hold a
// separator.
bool isUsableName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/'));
}

}  // namespace

FilrEdoreDocumentRoot::FilrEdoreDocumentRoot(QString folder, QString bootVolumeName,
                                             QStringList mountRoots)
    : folder_(std::move(folder)),
      bootVolumeName_(std::move(bootVolumeName)),
      mountRoots_(std::move(mountRoots)) {}

QString FilrEdoreDocumentRoot::defaultBootVolumeName() {
    return QStringLiteral("File System");
}

bool FilrEdoreDocumentRoot::refresh() const {
    if (!isUsableName(bootVolumeName_)) {
        KVLogError("the boot volume's name \"{}\" cannot name a folder", bootVolumeName_);
        return false;
    }
    // mkpath also succeeds for a folder that exists, so the permissions are set again at each
    // refresh.
    if (!QDir().mkpath(folder_) ||
        !QFile::setPermissions(folder_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        KVLogError("cannot make the file server's document root {}", folder_);
        return false;
    }

    QHash<QString, QString> wanted;  // link name -> target
    for (const QString& root : mountRoots_) {
        const QDir dir(root);
        for (const QFileInfo& volume : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (isUsableName(volume.fileName())) {
                wanted.insert(volume.fileName(), volume.absoluteFilePath());
            }
        }
    }
    // Inserted last, so that the boot volume replaces a mounted volume of the same name.
    wanted.insert(bootVolumeName_, QStringLiteral("/"));

    const QDir rootDir(folder_);
    // QDir::System is needed to list broken links, which is what an unmounted volume leaves
    // behind.
    for (const QFileInfo& entry : rootDir.entryInfoList(QDir::AllEntries | QDir::System |
                                                        QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (!entry.isSymLink()) continue;
        // A link with a changed target is removed too and made anew below. QFile::remove takes
        // away the link, not what it points to.
        if (wanted.value(entry.fileName()) != entry.symLinkTarget() ||
            !wanted.contains(entry.fileName())) {
            QFile::remove(entry.absoluteFilePath());
        }
    }
    bool bootLinked = false;
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
        const QString link = rootDir.filePath(it.key());
        const QFileInfo existing(link);
        bool ok = existing.isSymLink() && existing.symLinkTarget() == it.value();
        // exists() follows links and is false for a broken one, hence the second test. An entry
        // that is no link is not overwritten; its volume stays unlinked.
        if (!ok && !existing.exists() && !existing.isSymLink()) ok = QFile::link(it.value(), link);
        if (!ok) KVLogWarn("cannot link the volume {} into the document root", it.key());
        if (it.key() == bootVolumeName_) bootLinked = ok;
    }
    return bootLinked;
}

}  // namespace kavora
