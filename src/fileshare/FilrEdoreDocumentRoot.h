#pragma once
// The file server's document root: a folder private to the user in which the boot volume is a
// link to "/" under its display name, and each mounted volume is a link under its own name, so
// that every local file is reachable as "/" + volume name + its path.
#include <QString>
#include <QStringList>

namespace kavora {

class FilrEdoreDocumentRoot {
public:
    // folder: where the links live; mountRoots: the folders whose entries are mounted volumes.
    FilrEdoreDocumentRoot(QString folder, QString bootVolumeName, QStringList mountRoots);

    // Makes the folder (mode 0700) and brings its links up to date: links of volumes that are
    // gone are removed, entries that are no links are left alone. False when the folder or the
    // boot volume's link cannot be made.
    bool refresh() const;

    const QString& path() const { return folder_; }
    const QString& bootVolumeName() const { return bootVolumeName_; }
    const QStringList& mountRoots() const { return mountRoots_; }

    // The display name of the boot volume when the setting names none: the name the desktop's
    // file manager shows for "/".
    static QString defaultBootVolumeName();

private:
    QString folder_;
    QString bootVolumeName_;
    QStringList mountRoots_;
};

}  // namespace kavora
