#pragma once
// Asks the update service whether a newer build exists: one form-encoded POST per check to the
// endpoint of the update settings (HTTPS unless plain HTTP is allowed there), the reply read
// as JSON and its outcome posted as notifications on the main thread:
//
//   fromType 1, no update                       "noNeedUpdate"
//   an update, "updateFlag" below 2             "app_popUpdateDialog" (0) / "popUpdateDialog" (1),
//                                               object: "updateInfo", else "DefaultUpdateLog"
//   an update, "updateFlag" 2 or more           the update starts at once, nothing is posted
//   the request failed                          "update_requestFail"
//   every reply and failure, last               "update_checkEnded" with the fromType
//
// A reply is taken when its status is 2xx and its type application/json, text/html, text/json
// or text/javascript. A package URL is kept only when it is https or on the endpoint's origin.
#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

#include "update/UpdateController.h"
#include "update/UpdateSettings.h"

class QNetworkAccessManager;
class QNetworkReply;

namespace kavora {

class HttpUpdateController final : public UpdateController {
public:
    using StartUpdate = std::function<void(const QUrl& packageUrl)>;
    // startUpdate runs the update of UpdateSoftware; default: a KVBasicUpdateDriver.
    explicit HttpUpdateController(StartUpdate startUpdate = {});
    ~HttpUpdateController() override;

    void getSoftwareUpdate(int fromType) override;
    void UpdateSoftware() override;
    // No flow calls it.
    void showError(const QString& text, const QString& title);

    const std::optional<QUrl>& updateURL() const { return updateURL_; }

    using Form = QList<QPair<QString, QString>>;
    static Form requestForm(const UpdateSettings& settings);
    // key=value pairs in ascending order of their keys, joined by "&"; everything but ASCII
    // letters, digits and - . _ ~ / ? percent-encoded as UTF-8.
    static QByteArray formBody(Form form);
    // The user's preferred languages, "lang;q=1, lang;q=0.9", at most six.
    static QByteArray acceptLanguage(const QStringList& languages);
    static QByteArray userAgent();

private:
    void finished(QNetworkReply* reply, int fromType, const QUrl& endpoint);
    void success(const QJsonValue& reply, int fromType, const QUrl& endpoint);
    void failure(const QString& description, int fromType);

    std::unique_ptr<QNetworkAccessManager> manager_;
    std::unique_ptr<QObject> context_;  // goes first: no reply reaches a controller being destroyed
    std::optional<QUrl> updateURL_;
    StartUpdate startUpdate_;
};

}  // namespace kavora
