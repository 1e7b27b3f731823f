/*
 * Cuts the bytes of the command socket into lines and turns a line into a typed reply. takeLines
 * joins each read to the piece kept in pending_, returns what is complete and holds back at most
 * one unfinished JSON object. classifyCommandReply keeps no state, and both rely on looksLikeJson
 * to tell an object from text.
 */
#include "discovery/CommandReplyReader.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "core/KavoraGlobalJson.h"
#include "core/Logger.h"
#include "core/TextHelpers.h"

namespace kavora {
namespace {

bool looksLikeJson(const QByteArray& line) {
    return line.trimmed().startsWith('{');
}

bool parsesAsObject(const QByteArray& piece) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(piece.trimmed(), &error);
    return error.error == QJsonParseError::NoError && document.isObject();
}

}  // namespace

std::optional<CommandReply> classifyCommandReply(const QByteArray& line,
                                                 bool recognisesProductType) {
    const QString text = QString::fromUtf8(line);
    if (looksLikeJson(line)) {
        // A broken object is no reply: its raw text never goes through the text rows.
        const std::optional<QJsonObject> dict =
            KavoraGlobal::dictionaryWithJsonString(text.trimmed());
        if (!dict) return std::nullopt;
        CommandReply reply;
        reply.json = text.trimmed();
        // Tested before "name", so an object with both keys is a product type when one was asked
        // for and server info otherwise.
        if (recognisesProductType && dict->contains(QLatin1String("productType"))) {
            reply.kind = CommandReply::Kind::ProductType;
            reply.productType = dict->value(QLatin1String("productType")).toString();
            return reply;
        }
        if (dict->contains(QLatin1String("name"))) {
            reply.kind = CommandReply::Kind::ServerInfo;
            reply.name = dict->value(QLatin1String("name")).toString();
            reply.feature =
                KavoraGlobal::numberWithHexString(dict->value(QLatin1String("feature")).toString());
            return reply;
        }
        return std::nullopt;
    }
    CommandReply reply;
    // The first match wins: a line with both "success" and "failed" counts as Success.
    if (text.contains(QLatin1String("success"))) {
        reply.kind = CommandReply::Kind::Success;
    } else if (text.contains(QLatin1String("failed")) || text.contains(QLatin1String("falied"))) {
        reply.kind = CommandReply::Kind::Failed;
    } else if (text.contains(QLatin1String("configed password"))) {
        reply.kind = CommandReply::Kind::PasswordConfigured;
    } else {
        return std::nullopt;
    }
    return reply;
}

// If one read brings {"name": and the next "a"} with its newline, the first call returns nothing
// and keeps 8 bytes; the second returns the whole object and leaves pending_ empty.
QList<QByteArray> CommandReplyReader::takeLines(const QByteArray& chunk) {
    const QByteArray data = pending_ + chunk;
    pending_.clear();
    QList<QByteArray> pieces = data.split('\n');
    // The piece after the last "\n" (empty when the read ended with one) may be cut short.
    const QByteArray last = pieces.takeLast();
    QList<QByteArray> lines;
    for (const QByteArray& piece : pieces)
        if (!piece.isEmpty()) lines.append(piece);
    if (!last.isEmpty()) {
        // Text is released without waiting for a newline, and so is a whole object; a newline that
        // arrives later only makes an empty piece, which is dropped.
        if (!looksLikeJson(last) || parsesAsObject(last)) {
            lines.append(last);
        } else if (last.size() <= kMaxPendingJson) {
            pending_ = last;
        } else {
            KVLogWarn("a reply of {} bytes that never became a JSON object was dropped",
                      last.size());
        }
    }
    return lines;
}

}  // namespace kavora
