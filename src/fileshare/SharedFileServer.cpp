/*
 * Creates the file server and its document root on first use, so the port, the boot volume name
 * and the any-peer setting are read once and kept for the life of the process. The shared file and
 * the permitted peer are callbacks instead, looked up anew whenever the server asks.
 */
#include "fileshare/SharedFileServer.h"

#include <QDir>
#include <QStandardPaths>
#include <QSysInfo>

#include "core/KavoraGlobal.h"
#include "core/NetworkPorts.h"
#include "core/SenderName.h"
#include "core/UserDefaultsKeys.h"
#include "fileshare/FilrEdorePaths.h"
#include "fileshare/HttpServiceAnnouncer.h"
#include "platform/UserDefaults.h"

namespace kavora::SharedFileServer {
namespace {

QString bootVolumeName() {
    const QString stored = UserDefaults::standard().stringForKey(kKavoraBootVolumeName);
    return stored.isEmpty() ? FilrEdoreDocumentRoot::defaultBootVolumeName() : stored;
}

QString rootFolder() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // With no runtime directory the folder goes under the temporary one: /tmp gives
    // /tmp/kavora-volumes.
    if (base.isEmpty()) base = QDir::tempPath();
    return QDir(base).filePath(QStringLiteral("kavora-volumes"));
}

}  // namespace

FilrEdoreDocumentRoot& documentRoot() {
    static FilrEdoreDocumentRoot root(rootFolder(), bootVolumeName(),
                                      FilrEdorePaths::mountRootsForUser(loginUserName()));
    return root;
}

FilrEdoreServer& server() {
    static FilrEdoreServer instance([] {
        FilrEdoreServerOptions options;
        options.port = NetworkPorts::current().fileServer;
        // This call completes the root before the server is constructed, so at exit the server is
        // destroyed first.
        options.documentRoot = documentRoot().path();
        options.sharedFilePath = [] { return KavoraGlobal::getSharedFilePath(); };
        options.allowedPeer = [] {
            const DevicePtr device = KavoraGlobal::getChoseDevice();
            // Empty while no receiver has been chosen.
            return device ? device->mHostIp() : QString();
        };
        options.acceptAnyPeer = UserDefaults::standard().boolForKey(kKavoraFileServerAnyPeer);
        return options;
    }());
    return instance;
}

bool start() {
    documentRoot().refresh();
    return server().start();
}

void stop() {
    server().stop();
}

}  // namespace kavora::SharedFileServer
