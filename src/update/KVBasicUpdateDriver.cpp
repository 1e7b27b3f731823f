#include "update/KVBasicUpdateDriver.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QRegularExpression>

#include "core/Logger.h"
#include "core/SystemInfo.h"
#include "platform/BundleInfo.h"
#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"
#include "update/KVFileManager.h"
#include "update/KVUnarchiver.h"
#include "update/PackageSignature.h"
#include "update/UpdateNotifications.h"

namespace kavora {
namespace {

constexpr int kTransferTimeoutMs = 120000;
constexpr qint64 kMaxSignatureBytes = 4096;
constexpr char kUpdatesFolderName[] = "Updates";
constexpr char kVersionFileName[] = "VERSION";

std::shared_ptr<KVBasicUpdateDriver>& currentDriver() {
    static std::shared_ptr<KVBasicUpdateDriver> driver;  // the one update of the process
    return driver;
}

bool isSuccessStatus(const QNetworkReply* reply) {
    const int code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return code >= 200 && code <= 299;
}

QString statusText(const QNetworkReply* reply) {
    const QVariant code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return code.isValid() ? QStringLiteral("HTTP %1").arg(code.toInt()) : reply->errorString();
}

QString suggestedFilenameOf(const QNetworkReply* reply) {
    static const QRegularExpression kFilename(QStringLiteral("filename\\s*=\\s*\"?([^\";]+)\"?"));
    const QString disposition = QString::fromUtf8(reply->rawHeader("Content-Disposition"));
    const QRegularExpressionMatch match = kFilename.match(disposition);
    if (match.hasMatch()) return match.captured(1).trimmed();
    const QString fromUrl = reply->url().fileName();
    return fromUrl.isEmpty() ? QStringLiteral("download") : fromUrl;
}

bool exists(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

}  // namespace

KVBasicUpdateDriver::Environment KVBasicUpdateDriver::Environment::standard() {
    Environment env;
    env.cacheFolder = KavoraGlobal::appCachePath();
    env.settings = UpdateSettings::current();
    env.bundlePath = env.settings.bundlePath;
    env.bundleName = QString::fromLatin1(kBundleName);
    env.runningVersion = QByteArray(kBundleVersion).toLongLong();
    env.processId = QCoreApplication::applicationPid();
    env.tools = DiskImageTools::standard();
    env.startDetached = [](const QString& program, const QStringList& arguments) {
        return QProcess::startDetached(program, arguments, QStringLiteral("/"));
    };
    return env;
}

bool KVBasicUpdateDriver::startUpdate(const QUrl& packageUrl, Environment environment) {
    if (currentDriver()) {
        KVSysLog("zobu,an update runs already; {} waits for the next check",
                 packageUrl.toDisplayString());
        return false;
    }
    currentDriver() = std::make_shared<KVBasicUpdateDriver>(std::move(environment));
    currentDriver()->downloadUpdate(packageUrl);
    return true;
}

bool KVBasicUpdateDriver::isUpdating() {
    return currentDriver() != nullptr;
}

KVBasicUpdateDriver::KVBasicUpdateDriver(Environment environment)
    : env_(std::move(environment)), manager_(std::make_unique<QNetworkAccessManager>()) {
    manager_->setTransferTimeout(kTransferTimeoutMs);
}

KVBasicUpdateDriver::~KVBasicUpdateDriver() {
    if (download_) download_->disconnect();
}

QString KVBasicUpdateDriver::updatesFolder() const {
    return env_.cacheFolder + QLatin1Char('/') + QString::fromLatin1(kUpdatesFolderName);
}

QString KVBasicUpdateDriver::safeBaseName(const QString& suggested) {
    QString name = suggested;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = name.section(QLatin1Char('/'), -1);
    QString clean;
    for (const QChar c : name)
        if (c.isPrint()) clean += c;
    clean = clean.trimmed();
    while (clean.startsWith(QLatin1Char('.')))
        clean.remove(0, 1);  // no hidden or dot names
    return clean;
}

void KVBasicUpdateDriver::downloadUpdate(const QUrl& packageUrl) {
    packageUrl_ = packageUrl;
    const bool allowed =
        packageUrl.scheme() == QLatin1String("https") ||
        (env_.settings.allowPlainHttp && packageUrl.scheme() == QLatin1String("http"));
    if (!allowed) {
        fail(QStringLiteral("the package URL %1 is not https").arg(packageUrl.toDisplayString()));
        return;
    }
    // Earlier updates go; the cache folder's logs stay.
    if (exists(updatesFolder())) {
        UpdateError ignored;
        KVFileManager::defaultManager()->removeItemAtURL(updatesFolder(), &ignored);
    }
    QNetworkRequest request(packageUrl);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    download_ = manager_->get(request);
    QObject::connect(download_, &QNetworkReply::readyRead, manager_.get(),
                     [this] { packageArrived(); });
    QObject::connect(download_, &QNetworkReply::finished, manager_.get(),
                     [this] { downloadFinished(); });
}

void KVBasicUpdateDriver::packageArrived() {
    if (ended_) return;
    if (!packageFile_.isOpen()) {
        if (!isSuccessStatus(download_)) return;  // told when the download finishes
        if (!decideDestination(suggestedFilenameOf(download_))) {
            cleanUpDownload();
            fail(QStringLiteral("cannot make the update folder"));
            download_->abort();
            return;
        }
    }
    if (packageFile_.write(download_->readAll()) < 0) {
        fail(QStringLiteral("cannot write %1: %2").arg(downloadPath_, packageFile_.errorString()));
        download_->abort();
    }
}

bool KVBasicUpdateDriver::decideDestination(const QString& suggestedFilename) {
    const QString base = env_.bundleName + QStringLiteral(" 1");
    const QString folder = updatesFolder();
    tempDir_ = folder + QLatin1Char('/') + base;
    for (int i = 1; i < 999 && exists(tempDir_); ++i)
        tempDir_ = folder + QLatin1Char('/') + QStringLiteral("%1 %2").arg(base).arg(i);
    if (exists(tempDir_)) tempDir_ = folder + QLatin1Char('/') + QStringLiteral("%1 999").arg(base);
    // The folder is made by this update alone: an item already there ends it.
    if (!QDir().mkpath(folder) || ::chmod(QFile::encodeName(folder).constData(), 0700) != 0 ||
        ::mkdir(QFile::encodeName(tempDir_).constData(), 0700) != 0) {
        KVSysLog("zobu,cannot make the update folder {}", tempDir_);
        return false;
    }
    const QString suggested = safeBaseName(suggestedFilename);
    const QString name =
        suggested.contains(env_.bundleName)
            ? suggested
            : QStringLiteral("%1.%2").arg(env_.bundleName, QFileInfo(suggested).suffix());
    downloadPath_ = tempDir_ + QLatin1Char('/') + name;
    packageFile_.setFileName(downloadPath_);
    if (!packageFile_.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        KVSysLog("zobu,cannot write {}: {}", downloadPath_, packageFile_.errorString());
        return false;
    }
    return true;
}

void KVBasicUpdateDriver::downloadFinished() {
    QNetworkReply* reply = download_;
    download_ = nullptr;
    reply->deleteLater();
    if (ended_) return;
    if (reply->error() != QNetworkReply::NoError || !isSuccessStatus(reply)) {
        fail(QStringLiteral("the download of %1 failed: %2")
                 .arg(packageUrl_.toDisplayString(), statusText(reply)));
        return;
    }
    download_ = reply;
    packageArrived();  // the rest, and the destination of an empty package
    download_ = nullptr;
    if (ended_) return;
    packageFile_.close();

    QUrl signatureUrl = packageUrl_;
    signatureUrl.setPath(packageUrl_.path() + QStringLiteral(".sig"));
    QNetworkRequest request(signatureUrl);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* signature = manager_->get(request);
    QObject::connect(signature, &QNetworkReply::finished, manager_.get(),
                     [this, signature] { signatureFinished(signature); });
}

void KVBasicUpdateDriver::signatureFinished(QNetworkReply* reply) {
    reply->deleteLater();
    if (ended_) return;
    if (reply->error() != QNetworkReply::NoError || !isSuccessStatus(reply)) {
        fail(QStringLiteral("no signature for %1: %2")
                 .arg(packageUrl_.toDisplayString(), statusText(reply)));
        return;
    }
    signature_ = reply->read(kMaxSignatureBytes);
    extractUpdate();
}

void KVBasicUpdateDriver::extractUpdate() {
    const auto unarchiver =
        KVUnarchiver::unarchiverForPath(downloadPath_, env_.bundlePath, std::nullopt, env_.tools);
    if (!unarchiver) {
        KVSysLog("zobu,Error: No valid unarchiver for {}!", downloadPath_);
        unarchiverDidFailWithError(makeUpdateError(kKavoraErrorDomain, kExtractionFailedError,
                                                   QStringLiteral("Failed to extract update.")));
        return;
    }
    // Nothing of the package is opened before its signature verifies.
    QString reason;
    if (!verifyPackageSignature(downloadPath_, signature_, env_.settings.publicKeyPath, &reason)) {
        fail(QStringLiteral("package refused: %1").arg(reason));
        return;
    }
    const std::shared_ptr<KVBasicUpdateDriver> self = shared_from_this();
    unarchiver->unarchiveWithCompletionBlock(
        [self](const std::optional<UpdateError>& error) {
            if (error)
                self->unarchiverDidFailWithError(*error);
            else
                self->unarchiverDidFinish();
        },
        [self](double progress) { self->unarchiverExtractedProgress(progress); });
}

void KVBasicUpdateDriver::unarchiverDidFailWithError(const UpdateError& error) {
    fail(QStringLiteral("unpacking failed: %1").arg(error.text()));
}

void KVBasicUpdateDriver::unarchiverExtractedProgress(double progress) {
    KVLogDebug("update unpacked {:.3f}", progress);
}

void KVBasicUpdateDriver::unarchiverDidFinish() {
    if (ended_) return;
    const QString application = tempDir_ + QLatin1Char('/') + env_.bundleName;
    QFile versionFile(application + QLatin1Char('/') + QString::fromLatin1(kVersionFileName));
    if (!QFileInfo(application).isDir() || !versionFile.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("the package holds no %1 with its %2")
                 .arg(env_.bundleName, kVersionFileName));
        return;
    }
    bool ok = false;
    const qint64 version = versionFile.read(64).trimmed().toLongLong(&ok);
    if (!ok || version <= env_.runningVersion) {
        fail(QStringLiteral("the package's build %1 is not newer than the running %2")
                 .arg(ok ? QString::number(version) : QStringLiteral("(unreadable)"))
                 .arg(env_.runningVersion));
        return;
    }
    installWithToolAndRelaunch(true);
}

bool KVBasicUpdateDriver::preparePathForRelaunchTool(const QString& path, UpdateError* error) {
    if (exists(path)) return KVFileManager::defaultManager()->removeItemAtURL(path, error);
    if (QDir().mkpath(QFileInfo(path).absolutePath())) return true;
    *error = makeUpdateError(kFileErrorDomain, kFileNoSuchFileError,
                             QStringLiteral("Cannot make the folder of %1").arg(path));
    return false;
}

void KVBasicUpdateDriver::installWithToolAndRelaunch(bool relaunch) {
    QFile::remove(env_.cacheFolder + QStringLiteral("/kvConfig.plist"));
    KVSysLog("zobu,prepare to install with tool and relaunch....");

    const QString source = env_.settings.relaunchToolPath;
    KVSysLog("relaunch tool source={}", source);
    if (source.isEmpty() || !exists(source)) {
        KVSysLog("zobu,autoupdate is damaged. {} is missing", "Autoupdate");
        fail(QStringLiteral("no relaunch tool"));
        return;
    }
    QString bundleName = QFileInfo(env_.bundlePath).completeBaseName();
    if (bundleName.isEmpty()) {
        KVSysLog("zobu,Unable to get bundlePath");
        bundleName = QString::fromLatin1(kBundleName);
    }
    const QString target =
        updatesFolder() + QLatin1Char('/') + QStringLiteral("%1 (Autoupdate)").arg(bundleName);
    UpdateError error;
    if (!preparePathForRelaunchTool(target, &error)) {
        fail(QStringLiteral("cannot prepare %1: %2").arg(target, error.text()));
        return;
    }
    const auto files = KVFileManager::defaultManager();
    if (!files->copyItemAtURL(source, target, &error)) {
        fail(QStringLiteral("cannot copy the relaunch tool: %1").arg(error.text()));
        return;
    }
    if (!files->releaseItemFromQuarantineAtRootURL(target, &error))
        KVSysLog("zobu,Failed to release quarantine on {} with error {}", target, error.text());

    relaunchPath_ = target;
    const QFileInfo executable(relaunchPath_);
    if (!executable.isFile() || !executable.isExecutable()) {
        fail(QStringLiteral("the relaunch tool copy %1 cannot be run").arg(relaunchPath_));
        return;
    }
    KVSysLog("zobu,pathToRelaunch={},relaunchToolPath={}", env_.bundlePath, relaunchPath_);
    const QStringList arguments{env_.bundlePath,
                                env_.bundlePath,
                                QString::number(env_.processId),
                                tempDir_,
                                relaunch ? QStringLiteral("1") : QStringLiteral("0"),
                                QStringLiteral("1")};
    if (!env_.startDetached || !env_.startDetached(relaunchPath_, arguments)) {
        fail(QStringLiteral("the relaunch tool did not start"));
        return;
    }
    finish(true, QString());
    terminateApp();
}

void KVBasicUpdateDriver::terminateApp() {
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kTerminateSelfForUpdate));
}

void KVBasicUpdateDriver::cleanUpDownload() {
    if (tempDir_.isEmpty() || !exists(tempDir_)) return;
    UpdateError error;
    if (!KVFileManager::defaultManager()->removeItemAtURL(tempDir_, &error))
        KVSysLog("zobu,cannot remove {}: {}", tempDir_, error.text());
}

bool KVBasicUpdateDriver::isRunningOnReadOnlyVolume(const QString& path) {
    struct statvfs info {};
    return ::statvfs(QFile::encodeName(path).constData(), &info) == 0 &&
           (info.f_flag & ST_RDONLY) != 0;
}

void KVBasicUpdateDriver::fail(const QString& reason) {
    if (ended_) return;
    KVSysLog("zobu,update stopped: {}", reason);
    if (packageFile_.isOpen()) packageFile_.close();
    finish(false, reason);
}

void KVBasicUpdateDriver::finish(bool handedOver, const QString& reason) {
    if (ended_) return;
    ended_ = true;
    if (env_.ended) env_.ended(handedOver, reason);
    // The process lets go of its update on the next turn, never inside the driver's own call.
    if (currentDriver().get() == this) MainQueue::async([keep = std::move(currentDriver())] {});
}

}  // namespace kavora
