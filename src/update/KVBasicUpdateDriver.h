#pragma once
// One update, from the package's URL to the hand-over: the package is downloaded into a folder
// of its own, its signature (the package's URL with ".sig" appended) checked, the image
// unpacked beside it, the new version's build number compared with the running one, the
// relaunch tool copied next to it and started detached with its six arguments, and then the
// application is asked to quit ("TerminateSelfForUpdate"). Every failure ends the update quietly
// for the user, with a system-log line, and the application runs on.
//
// Everything an update writes lies in the updates folder of the cache folder ("Updates"): its
// earlier contents go when an update starts, and the logs beside it stay. One update runs at a
// time in the process. Main thread only.
//
// The package is an image whose top level holds the application folder (named after the
// bundle) with its build number in "VERSION".
#include <QFile>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>

#include "update/DiskImageTools.h"
#include "update/UpdateError.h"
#include "update/UpdateSettings.h"

class QNetworkAccessManager;
class QNetworkReply;

namespace kavora {

class KVBasicUpdateDriver : public std::enable_shared_from_this<KVBasicUpdateDriver> {
public:
    struct Environment {
        QString cacheFolder;    // the application's cache folder (its logs live there too)
        QString bundlePath;     // the running application's folder, to be replaced (a setting)
        QString bundleName;     // "Kavora"
        qint64 runningVersion;  // the running build number
        qint64 processId;
        UpdateSettings settings;
        DiskImageTools tools;
        // Starts a program detached with an argument vector; false when it did not start.
        std::function<bool(const QString& program, const QStringList& arguments)> startDetached;
        // Called once as the update ends: handedOver, or the reason it stopped (tests).
        std::function<void(bool handedOver, const QString& reason)> ended;

        static Environment standard();
    };

    // Starts an update unless one runs; false (and a log line) when one does.
    static bool startUpdate(const QUrl& packageUrl,
                            Environment environment = Environment::standard());
    static bool isUpdating();

    explicit KVBasicUpdateDriver(Environment environment);
    ~KVBasicUpdateDriver();

    void downloadUpdate(const QUrl& packageUrl);
    // Makes the update folder and names the package file in it; false when the folder cannot
    // be made.
    bool decideDestination(const QString& suggestedFilename);
    void extractUpdate();
    void unarchiverDidFinish();
    void unarchiverDidFailWithError(const UpdateError& error);
    void unarchiverExtractedProgress(double progress);
    void installWithToolAndRelaunch(bool relaunch);
    bool preparePathForRelaunchTool(const QString& path, UpdateError* error);
    void terminateApp();
    void cleanUpDownload();

    QString updatesFolder() const;
    const QString& tempDir() const { return tempDir_; }
    const QString& downloadPath() const { return downloadPath_; }
    const QString& relaunchPath() const { return relaunchPath_; }

    static bool isRunningOnReadOnlyVolume(const QString& path);
    // A name a server suggested, reduced to a plain file name ("" when nothing is left).
    static QString safeBaseName(const QString& suggested);

private:
    void packageArrived();
    void downloadFinished();
    void signatureFinished(QNetworkReply* reply);
    void fail(const QString& reason);
    void finish(bool handedOver, const QString& reason);

    Environment env_;
    std::unique_ptr<QNetworkAccessManager> manager_;
    QNetworkReply* download_ = nullptr;  // owned by manager_
    QUrl packageUrl_;
    QFile packageFile_;
    QByteArray signature_;
    QString tempDir_;
    QString downloadPath_;
    QString relaunchPath_;
    bool ended_ = false;
};

}  // namespace kavora
