#include "update/HttpUpdateController.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSysInfo>
#include <algorithm>

#include "core/LocalizedText.h"
#include "core/Logger.h"
#include "core/NetworkHelpers.h"
#include "core/SystemInfo.h"
#include "platform/BundleInfo.h"
#include "platform/NotificationCenter.h"
#include "update/KVBasicUpdateDriver.h"
#include "update/UpdateNotifications.h"

namespace kavora {
namespace {

constexpr int kCheckTimeoutMs = 60000;

const QStringList kAcceptedTypes = {QStringLiteral("application/json"), QStringLiteral("text/html"),
                                    QStringLiteral("text/json"), QStringLiteral("text/javascript")};

void post(const char* name, const QVariant& object = {}) {
    NotificationCenter::defaultCenter().post(QString::fromLatin1(name), object);
}

// As a text's truth value is read: leading blanks skipped, then Y, y, T, t or a digit 1-9.
bool truthOf(const QJsonValue& value) {
    if (value.isBool()) return value.toBool();
    if (value.isDouble()) return value.toDouble() != 0;
    if (!value.isString()) return false;
    const QString text = value.toString().trimmed();
    if (text.isEmpty()) return false;
    const QChar c = text.front();
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

// A number, or the integer a text begins with; anything else is 0.
qint64 integerOf(const QJsonValue& value) {
    if (value.isDouble()) return static_cast<qint64>(value.toDouble());
    if (!value.isString()) return 0;
    const QString text = value.toString().trimmed();
    qsizetype end = 0;
    if (end < text.size() && (text[end] == '-' || text[end] == '+')) ++end;
    while (end < text.size() && text[end].isDigit() && end < 18)
        ++end;
    return text.left(end).toLongLong();
}

QString jsonText(const QJsonValue& value) {
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    if (value.isNull() || value.isUndefined()) return QStringLiteral("(null)");
    return value.toVariant().toString();
}

bool sameOrigin(const QUrl& a, const QUrl& b) {
    return a.scheme() == b.scheme() && a.host() == b.host() &&
           a.port(a.scheme() == QLatin1String("https") ? 443 : 80) ==
               b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

bool schemeAllowed(const QUrl& url, const UpdateSettings& settings) {
    return url.scheme() == QLatin1String("https") ||
           (settings.allowPlainHttp && url.scheme() == QLatin1String("http"));
}

}  // namespace

std::unique_ptr<UpdateController> makeUpdateController() {
    return std::make_unique<HttpUpdateController>();
}

HttpUpdateController::HttpUpdateController(StartUpdate startUpdate)
    : manager_(std::make_unique<QNetworkAccessManager>()),
      context_(std::make_unique<QObject>()),
      startUpdate_(std::move(startUpdate)) {
    if (!startUpdate_)
        startUpdate_ = [](const QUrl& url) { KVBasicUpdateDriver::startUpdate(url); };
    manager_->setTransferTimeout(kCheckTimeoutMs);
}

HttpUpdateController::~HttpUpdateController() {
    context_.reset();
}

HttpUpdateController::Form HttpUpdateController::requestForm(const UpdateSettings& settings) {
    QString model = KavoraGlobal::machineModel();
    model.replace(QLatin1Char(','), QLatin1Char(' '));
    return {
        {QStringLiteral("app_key"), settings.appKey},
        {QStringLiteral("version_code"), QString::fromLatin1(kBundleVersion)},
        {QStringLiteral("serial"), QString::fromLatin1(kUpdateEditionSerial)},
        {QStringLiteral("model"), model},
        {QStringLiteral("platform"), settings.platform},
        {QStringLiteral("signature"), settings.signatureText},
        {QStringLiteral("locale"), QLocale::system().uiLanguages().value(0)},
        {QStringLiteral("mac_address"), KavoraGlobal::getMineMacAddress().toUpper()},
    };
}

QByteArray HttpUpdateController::formBody(Form form) {
    std::stable_sort(form.begin(), form.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QByteArray body;
    for (const auto& [key, value] : form) {
        if (!body.isEmpty()) body += '&';
        body += key.toUtf8().toPercentEncoding("/?") + '=' + value.toUtf8().toPercentEncoding("/?");
    }
    return body;
}

QByteArray HttpUpdateController::acceptLanguage(const QStringList& languages) {
    QStringList parts;
    for (int i = 0; i < languages.size() && i < 6; ++i)
        parts << QStringLiteral("%1;q=%2").arg(languages[i]).arg(1.0 - 0.1 * i, 0, 'g', 1);
    return parts.join(QStringLiteral(", ")).toUtf8();
}

QByteArray HttpUpdateController::userAgent() {
    QString agent = QStringLiteral("%1/%2 (%3 %4)")
                        .arg(QString::fromLatin1(kBundleName), QString::fromLatin1(kShortVersion),
                             QSysInfo::kernelType(), QSysInfo::kernelVersion());
    QByteArray ascii;
    for (const QChar c : agent)
        if (c.unicode() >= 0x20 && c.unicode() < 0x7f) ascii += static_cast<char>(c.unicode());
    return ascii;
}

void HttpUpdateController::getSoftwareUpdate(int fromType) {
    const UpdateSettings settings = UpdateSettings::current();
    const QUrl endpoint(settings.endpoint, QUrl::TolerantMode);
    if (!endpoint.isValid() || !schemeAllowed(endpoint, settings)) {
        failure(QStringLiteral("the update endpoint %1 is not an https URL")
                    .arg(endpoint.toDisplayString()),
                fromType);
        return;
    }
    QNetworkRequest request(endpoint);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.setRawHeader("Accept-Language", acceptLanguage(QLocale::system().uiLanguages()));
    request.setRawHeader("User-Agent", userAgent());
    // Certificates and host names are checked against the system's trust store (Qt's default).
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = manager_->post(request, formBody(requestForm(settings)));
    QObject::connect(reply, &QNetworkReply::finished, context_.get(),
                     [this, reply, fromType, endpoint] {
                         reply->deleteLater();
                         finished(reply, fromType, endpoint);
                     });
}

void HttpUpdateController::finished(QNetworkReply* reply, int fromType, const QUrl& endpoint) {
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        failure(reply->errorString(), fromType);
        return;
    }
    const int code = status.toInt();
    if (code < 200 || code > 299) {
        failure(QStringLiteral("Request failed: %1 (%2)").arg(code).arg(reply->errorString()),
                fromType);
        return;
    }
    const QString type = reply->header(QNetworkRequest::ContentTypeHeader)
                             .toString()
                             .section(QLatin1Char(';'), 0, 0)
                             .trimmed()
                             .toLower();
    if (!kAcceptedTypes.contains(type)) {
        failure(QStringLiteral("Request failed: unacceptable content-type: %1").arg(type),
                fromType);
        return;
    }
    const QByteArray body = reply->readAll();
    if (body.isEmpty() || body == " ") {
        success(QJsonValue(), fromType, endpoint);
        return;
    }
    // Wrapped in an array, any JSON value parses; a top level that is no object is no update.
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson("[" + body + "]", &error);
    if (error.error != QJsonParseError::NoError || document.array().size() != 1) {
        failure(QStringLiteral("The data couldn't be read because it isn't in the correct format."),
                fromType);
        return;
    }
    success(document.array().at(0), fromType, endpoint);
}

void HttpUpdateController::success(const QJsonValue& replyValue, int fromType,
                                   const QUrl& endpoint) {
    const QString text = jsonText(replyValue);
    KVLogInfo("zobu,,,,, update post success,,,,{}", text);
    KVLogInfo("zobu,,,,,,respond string={}", text);
    const QJsonObject reply = replyValue.toObject();
    const auto ended = [fromType] { post(kUpdateCheckEnded, fromType); };

    if (!truthOf(reply.value(QStringLiteral("needUpdate")))) {
        KVLogWarn("no need to update...");
        if (fromType == 1) post(kNoNeedUpdate);
        ended();
        return;
    }
    KVLogInfo("zobu, available update...");
    const QJsonValue packageUrl = reply.value(QStringLiteral("packageUrl"));
    if (!packageUrl.isString()) {
        ended();
        return;
    }
    const QUrl url(packageUrl.toString(), QUrl::TolerantMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("https") && !sameOrigin(url, endpoint))) {
        KVLogError("zobu,update package URL refused (not https): {}", url.toDisplayString());
        ended();
        return;
    }
    updateURL_ = url;
    if (integerOf(reply.value(QStringLiteral("updateFlag"))) >= 2) {
        UpdateSoftware();
        KVLogInfo("need update immediately...");
        ended();
        return;
    }
    const QJsonValue info = reply.value(QStringLiteral("updateInfo"));
    const QString notes = info.isString() && !info.toString().isEmpty()
                              ? info.toString()
                              : localizedString(QStringLiteral("DefaultUpdateLog"));
    if (fromType == 1)
        post(kPopUpdateDialog, notes);
    else if (fromType == 0)
        post(kAppPopUpdateDialog, notes);
    ended();
}

void HttpUpdateController::failure(const QString& description, int fromType) {
    KVLogError("zobu,update request fail,msg-->{}", description);
    post(kUpdateRequestFail);
    post(kUpdateCheckEnded, fromType);
}

void HttpUpdateController::UpdateSoftware() {
    if (!updateURL_) {
        KVLogWarn("zobu,no update package known yet");
        return;
    }
    startUpdate_(*updateURL_);
}

void HttpUpdateController::showError(const QString& text, const QString& title) {
    QMessageBox box;
    box.setText(title);
    box.setInformativeText(text);
    box.exec();
}

}  // namespace kavora
