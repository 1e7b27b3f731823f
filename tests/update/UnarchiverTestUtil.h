#pragma once
// Helpers of the unpacking tests: fake mount and detach programs that record their arguments,
// real images made by mksquashfs, and a run of an unarchiver to its end.
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "support/TestUtil.h"
#include "update/DiskImageTools.h"
#include "update/KVUnarchiver.h"

namespace kavora::test {

inline void writeExecutable(const QString& path, const QByteArray& text) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return;
    file.write(text);
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                        QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
}

// A mount program that "mounts" by copying the fixture folder into the mount point (or fails
// with the given exit code), and a detach program that empties it; each appends its arguments
// to a record file, one run a line.
struct FakeImageTools {
    FakeImageTools(const TempDir& dir, const QString& fixture, int mountExitCode = 0)
        : mountRecord(dir.file("mount.record")), detachRecord(dir.file("detach.record")) {
        QByteArray mount = "#!/bin/sh\necho \"$@\" >> '" + mountRecord.toUtf8() + "'\n";
        if (mountExitCode != 0)
            mount += "exit " + QByteArray::number(mountExitCode) + "\n";
        else
            mount += "cp -a '" + fixture.toUtf8() + "'/. \"$2\"/\n";
        writeExecutable(dir.file("fake-mount"), mount);
        writeExecutable(dir.file("fake-detach"),
                        "#!/bin/sh\necho \"$@\" >> '" + detachRecord.toUtf8() +
                            "'\nrm -rf \"$3\"/* \"$3\"/.[!.]* 2>/dev/null\nexit 0\n");
        tools.mountProgram = dir.file("fake-mount");
        tools.detachProgram = dir.file("fake-detach");
        tools.extractProgram = dir.file("no-extract-program");
        tools.mountParent = dir.file("volumes");
        tools.mode = DiskImageTools::Mode::Mount;
    }
    // The detach ran and the mount point has gone with it.
    bool waitForDetach() const {
        return waitUntil([&] {
            return !runs(detachRecord).isEmpty() &&
                   QDir(tools.mountParent)
                       .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                       .isEmpty();
        });
    }
    QStringList runs(const QString& record) const {
        QFile file(record);
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    QString mountRecord, detachRecord;
    DiskImageTools tools;
};

struct UnpackOutcome {
    QList<double> progress;
    std::optional<UpdateError> error;
    bool finished = false;
};

inline UnpackOutcome unpackToEnd(const std::shared_ptr<KVUnarchiverProtocol>& unarchiver) {
    auto outcome = std::make_shared<UnpackOutcome>();
    unarchiver->unarchiveWithCompletionBlock(
        [outcome](const std::optional<UpdateError>& error) {
            outcome->error = error;
            outcome->finished = true;
        },
        [outcome](double value) { outcome->progress << value; });
    waitUntil([&] { return outcome->finished; }, 60000);
    return *outcome;
}

// An image of the folder, made by mksquashfs; empty when that failed.
inline QString makeSquashImage(const QString& folder, const QString& image) {
    QString output;
    if (runProgram("mksquashfs", {folder, image, "-quiet", "-noappend", "-no-progress"}, &output) !=
        0)
        return {};
    return image;
}

}  // namespace kavora::test
