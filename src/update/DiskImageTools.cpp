#include "update/DiskImageTools.h"

#include <unistd.h>

#include <QDir>
#include <QStandardPaths>

#include "platform/BundleInfo.h"

namespace kavora {

DiskImageTools DiskImageTools::standard() {
    DiskImageTools tools;
    tools.mountProgram = QStringLiteral("squashfuse");
    tools.detachProgram = QStringLiteral("fusermount3");
    tools.extractProgram = QStringLiteral("unsquashfs");
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty() || !QDir(runtime).exists())
        runtime =
            QDir::tempPath() + QStringLiteral("/%1-%2").arg(kBundleIdentifier).arg(::getuid());
    else
        runtime += QStringLiteral("/") + QString::fromLatin1(kBundleIdentifier);
    tools.mountParent = runtime + QStringLiteral("/volumes");
    return tools;
}

bool DiskImageTools::mountsWithFuse() const {
    if (mode != Mode::Automatic) return mode == Mode::Mount;
    return ::access("/dev/fuse", R_OK | W_OK) == 0 &&
           !QStandardPaths::findExecutable(mountProgram).isEmpty() &&
           !QStandardPaths::findExecutable(detachProgram).isEmpty();
}

}  // namespace kavora
