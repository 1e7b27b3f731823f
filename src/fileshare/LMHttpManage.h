#pragma once
// Fetching the receiver's log archive over HTTP: one fetch asks again and again, with a short
// pause, until an attempt brings a body or the fetch's window has passed. Only bodies of 2xx
// answers count. Main thread only.
#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace kavora {

// The fetch's outcome: the body, or none (no error is ever reported: a failed fetch brings none).
using LogFetchCallback = std::function<void(const std::optional<QByteArray>& body)>;

class LMHttpManage {
public:
    LMHttpManage();
    ~LMHttpManage();
    // One fetch of the URL with retries; cb runs once, on the main thread.
    void downloadLogFileWithURL(const QString& url, LogFetchCallback cb);

private:
    void attempt();

    QString url_;
    LogFetchCallback cb_;
    bool isFirstRequest_ = true;
    QElapsedTimer requestStartTime_;
    std::unique_ptr<QNetworkAccessManager> session_;
};

namespace HttpPort {

// Fetches the chosen receiver's log archive from its log port; without a chosen receiver cb
// runs at once with none. The fetch lives until its callback.
void getServerLog(LogFetchCallback cb);
// The address asked for a receiver's log.
QString serverLogURL(const QString& host);

}  // namespace HttpPort

}  // namespace kavora
