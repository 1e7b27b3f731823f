/*
 * Gets a log over HTTP by polling: getServerLog builds the address and a fetch object, each
 * attempt sends one GET, and a failed or empty answer schedules the next attempt through a timer.
 * The window clock starts with the first attempt and is checked before each later one. The fetch
 * and its stored callback hold each other, which keeps the object alive until the callback is
 * taken out and run.
 */
#include "fileshare/LMHttpManage.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include "core/KavoraGlobal.h"
#include "core/Logger.h"
#include "core/NetworkPorts.h"
#include "core/Timings.h"

namespace kavora {

LMHttpManage::LMHttpManage() = default;
LMHttpManage::~LMHttpManage() = default;

void LMHttpManage::downloadLogFileWithURL(const QString& url, LogFetchCallback cb) {
    url_ = url;
    cb_ = std::move(cb);
    attempt();
}

void LMHttpManage::attempt() {
    // The window is checked only between attempts, so a request already under way when it closes
    // can still deliver its body.
    if (isFirstRequest_) {
        isFirstRequest_ = false;
        requestStartTime_.start();
    } else if (requestStartTime_.elapsed() > Timings::current().receiverLogWindow) {
        KVLogInfo("---下载文件超时");
        // Emptying cb_ first keeps the callback from running twice and breaks the ownership cycle.
        if (auto cb = std::exchange(cb_, nullptr)) cb(std::nullopt);
        return;
    }
    if (!session_) {
        session_ = std::make_unique<QNetworkAccessManager>();
        session_->setProxy(QNetworkProxy::NoProxy);
    }
    QNetworkRequest request{QUrl(url_)};
    request.setTransferTimeout(static_cast<int>(Timings::current().receiverLogRequest));
    KVLogInfo("-----start下载文件");
    QNetworkReply* reply = session_->get(request);
    QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply] {
        reply->deleteLater();
        KVLogInfo("-----finish下载文件");
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray body = reply->readAll();
        auto again = [this] {
            // With session_ as context, a pending retry is dropped together with the fetch.
            QTimer::singleShot(static_cast<int>(Timings::current().receiverLogRetryPause),
                               session_.get(), [this] { attempt(); });
        };
        // Without an HTTP answer the status attribute is missing and toInt gives 0, which also
        // leads to a retry.
        if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299) {
            KVLogInfo("---下载文件 error = {}", reply->errorString());
            again();
            return;
        }
        if (body.isEmpty()) {
            KVLogInfo("---下载文件 data is nill");
            again();
            return;
        }
        KVLogInfo("log data length = {}", body.size());
        if (auto cb = std::exchange(cb_, nullptr)) cb(body);
    });
}

namespace HttpPort {

QString serverLogURL(const QString& host) {
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(host);
    url.setPort(NetworkPorts::current().receiverLog);
    url.setPath(QStringLiteral("/remote/logcat"));
    url.setQuery(QStringLiteral("operation=11"));
    return url.toString(QUrl::FullyEncoded);
}

void getServerLog(LogFetchCallback cb) {
    const DevicePtr device = KavoraGlobal::getChoseDevice();
    if (!device || device->mHostIp().isEmpty()) {
        cb(std::nullopt);
        return;
    }
    const QString url = serverLogURL(device->mHostIp());
    KVLogInfo("getServerLog   urlStr = {} ", url);
    // The fetch owns itself until its callback has run.
    auto fetch = std::make_shared<LMHttpManage>();
    fetch->downloadLogFileWithURL(url, [fetch, cb](const std::optional<QByteArray>& body) mutable {
        cb(body);
        // This can run inside the reply's finished handler, so the last reference moves to a later
        // event loop turn; dropping it here would destroy session_ and the reply during its own
        // signal.
        QTimer::singleShot(0, [fetch = std::move(fetch)] {});
    });
}

}  // namespace HttpPort

}  // namespace kavora
