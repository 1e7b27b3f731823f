/*
 * Converts between JSON objects and text lines: a sender passes the result of jsonStringWithDict
 * through jsonStrReplacelinebreak, and a receiver hands the text to dictionaryWithJsonString.
 */
#include "core/KavoraGlobalJson.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include "core/Logger.h"
#include "core/PrettyJson.h"

namespace kavora::KavoraGlobal {

std::optional<QString> jsonStringWithDict(const QJsonObject& dict) {
    QString error;
    const std::optional<QByteArray> json = prettyJson(dict, &error);
    if (!json) {
        KVSysLog("{}", error);
        return std::nullopt;
    }
    return QString::fromUtf8(*json);
}

QString jsonStrReplacelinebreak(const QString& text) {
    QString line = text;
    // Old line feeds go before the new one is added, so exactly one remains, at the end; empty
    // text becomes a lone line feed.
    line.remove(QLatin1Char('\n'));
    line += QLatin1Char('\n');
    return line;
}

std::optional<QJsonObject> dictionaryWithJsonString(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        KVSysLog("json字符串转字典解析失败：{}", error.errorString());
        return std::nullopt;
    }
    // An array such as [1] parses without error, so it is turned away here.
    if (!document.isObject()) {
        KVSysLog("json字符串转字典解析失败：{}", "not a JSON object");
        return std::nullopt;
    }
    return document.object();
}

}  // namespace kavora::KavoraGlobal
