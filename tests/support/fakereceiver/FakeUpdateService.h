#pragma once
// The update service on loopback, over plain HTTP: the check script answers with whatever the
// test set (status, content type, body), and files are served by path (404 for the rest). Every
// answer closes its connection. Requests are recorded whole, so tests read the form body and
// the headers as they were sent.
#include <QByteArray>
#include <QMap>
#include <QString>
#include <mutex>

#include "fakereceiver/FakeTcpPort.h"

namespace kavora::fake {

class FakeUpdateService : public FakeTcpPort {
public:
    struct Answer {
        int status = 200;
        QByteArray contentType = "application/json";
        QByteArray body;
    };
    static constexpr char kCheckPath[] = "/app_update.php";

    FakeUpdateService();
    // On 127.0.0.1, a port of the system's choice.
    bool listenOnLoopback(QString* error = nullptr);
    // http://127.0.0.1:<port><path>
    QString url(const QString& path) const;

    void setCheckAnswer(Answer answer);
    void serveFile(const QString& path, QByteArray bytes,
                   QByteArray contentType = "application/octet-stream",
                   QByteArray extraHeaders = QByteArray());
    void removeFile(const QString& path);

    // The requests whose request line names this path, in arrival order.
    QList<QByteArray> requestsFor(const QString& path) const;
    static QByteArray bodyOf(const QByteArray& request);
    static QByteArray headerOf(const QByteArray& request, const QByteArray& name);

private:
    QByteArray answer(const QByteArray& request);

    mutable std::mutex lock_;
    Answer check_;
    QMap<QString, Answer> files_;
    QMap<QString, QByteArray> fileHeaders_;  // whole lines, each ended by CR LF
};

}  // namespace kavora::fake
