/*
 * Sorts one reply line from a receiver into a kind, with the fields that belong to it. A line
 * starting with a brace is judged as JSON alone, and other lines are searched for known words;
 * what fits neither gives no value.
 */
#include "discovery/CommandReply.h"

#include <QJsonObject>

#include "core/KavoraGlobalJson.h"
#include "core/TextHelpers.h"

namespace kavora {
namespace {

bool looksLikeJson(const QByteArray& line) {
    return line.trimmed().startsWith('{');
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
        // The product type is tested before the name, so an object with both is a ProductType
        // reply. When the caller does not recognise product types, the same object goes on to the
        // name test and becomes ServerInfo.
        if (recognisesProductType && dict->contains(QLatin1String("productType"))) {
            reply.kind = CommandReply::Kind::ProductType;
            reply.productType = dict->value(QLatin1String("productType")).toString();
            return reply;
        }
        if (dict->contains(QLatin1String("name"))) {
            reply.kind = CommandReply::Kind::ServerInfo;
            reply.name = dict->value(QLatin1String("name")).toString();
            // The feature word is expected as a JSON string; a missing one or a JSON number turns
            // into empty text and so into 0.
            reply.feature =
                KavoraGlobal::numberWithHexString(dict->value(QLatin1String("feature")).toString());
            return reply;
        }
        return std::nullopt;
    }
    CommandReply reply;
    // The first match wins: a line holding both "success" and "failed" counts as Success.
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

}  // namespace kavora
