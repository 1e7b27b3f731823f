#pragma once
// What the update tests share: the loopback update service as the endpoint, a journal of the
// update's notifications, and the openssl tool for the update key and signatures.
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTcpServer>

#include "fakereceiver/FakeUpdateService.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "support/TestUtil.h"
#include "update/UpdateNotifications.h"
#include "update/UpdateSettings.h"

namespace kavora::test {

// Records the update's notifications as "name object", while it exists.
class UpdateJournal {
public:
    UpdateJournal() {
        for (const char* name : {kAppPopUpdateDialog, kPopUpdateDialog, kNoNeedUpdate,
                                 kUpdateRequestFail, kUpdateCheckEnded, kAppKavoraStartUpdate,
                                 kKavoraStartUpdate, kStopMirrorToHost, kTerminateSelfForUpdate}) {
            NotificationCenter::defaultCenter().addObserver(
                QString::fromLatin1(name), &owner_, [this](const Notification& n) {
                    const QString object = n.object.toString();
                    entries << (object.isEmpty() ? n.name : n.name + " " + object);
                });
        }
    }
    bool waitFor(const QString& entry, int timeoutMs = 10000) const {
        return waitUntil([&] { return entries.contains(entry); }, timeoutMs);
    }
    QStringList entries;

private:
    QObject owner_;
};

// Points the update settings at the service (plain HTTP allowed) for the life of the object.
class UpdateServiceSettings {
public:
    explicit UpdateServiceSettings(const fake::FakeUpdateService& service) {
        UserDefaults& d = UserDefaults::standard();
        d.setString(kKavoraUpdateEndpoint, service.url(fake::FakeUpdateService::kCheckPath));
        d.setBool(kKavoraUpdateAllowPlainHttp, true);
    }
    ~UpdateServiceSettings() {
        UserDefaults& d = UserDefaults::standard();
        for (const char* key : {kKavoraUpdateEndpoint, kKavoraUpdateAllowPlainHttp,
                                kKavoraUpdatePublicKey, kKavoraUpdateRelaunchTool})
            d.removeObjectForKey(key);
    }
};

// A port on loopback where nothing listens.
inline quint16 closedLoopbackPort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

// An Ed25519 key made by the openssl tool: key.pem (private) and key.pub.pem in the folder.
struct UpdateKey {
    explicit UpdateKey(const TempDir& dir)
        : privatePath(dir.file("key.pem")), publicPath(dir.file("key.pub.pem")) {
        ok =
            runProgram("openssl", {"genpkey", "-algorithm", "ed25519", "-out", privatePath}) == 0 &&
            runProgram("openssl", {"pkey", "-in", privatePath, "-pubout", "-out", publicPath}) == 0;
    }
    // The raw 64-byte signature of the file, by openssl pkeyutl; empty on failure.
    QByteArray sign(const QString& file) const {
        const QString out = file + ".signature";
        if (runProgram("openssl", {"pkeyutl", "-sign", "-rawin", "-inkey", privatePath, "-in", file,
                                   "-out", out}) != 0)
            return {};
        QFile f(out);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString privatePath, publicPath;
    bool ok = false;
};

}  // namespace kavora::test
