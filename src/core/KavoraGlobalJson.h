#pragma once
// JSON lines, the framing of the session-control and direct-cast channels: one JSON object per
// line, pretty-printed and then stripped of its line feeds, so that {heartbeat: 0} goes out as
// `{  "heartbeat" : 0}` and one line feed. Line feeds inside strings are escaped by the writer,
// so removing line feeds never changes a value. These keep no state and run on any thread.
#include <QJsonObject>
#include <QString>
#include <optional>

namespace kavora::KavoraGlobal {

// The object as pretty-printed JSON; none (and a system-log line) when it cannot be written.
std::optional<QString> jsonStringWithDict(const QJsonObject& dict);
// The text without its line feeds, plus one line feed at the end.
QString jsonStrReplacelinebreak(const QString& text);
// The JSON object the text holds; none for the empty text, for text that does not parse (with a
// system-log line) and for any other JSON value than an object.
std::optional<QJsonObject> dictionaryWithJsonString(const QString& text);

}  // namespace kavora::KavoraGlobal
