#pragma once
// The programs that open an update image. The package is a squashfs image: mounted read-only
// with squashfuse and detached with fusermount3 where FUSE is at hand, else unpacked by
// unsquashfs into a private folder that stands in for the mount point. Tests name fakes.
#include <QString>

namespace kavora {

struct DiskImageTools {
    QString mountProgram;    // <program> <image> <mount point>
    QString detachProgram;   // <program> -u -z <mount point>
    QString extractProgram;  // <program> -no-progress -no-xattrs -d <folder> <image>
    // Where mount points are made, private to the user (created 0700 when missing).
    QString mountParent;
    // Automatic: mounted where FUSE is at hand (/dev/fuse and both programs), else extracted.
    enum class Mode { Automatic, Mount, Extract };
    Mode mode = Mode::Automatic;

    // squashfuse, fusermount3 and unsquashfs by name; mount points under the user's runtime
    // folder (else the temporary folder) in a folder of the application's own.
    static DiskImageTools standard();
    bool mountsWithFuse() const;
};

}  // namespace kavora
