#pragma once
// JSON text in the pretty form that the receivers' JSON lines are built from: every member and
// element on its own line, indented by two blanks per level, " : " between a key and its value,
// empty containers as {} and [], strings escaped as JSON requires (quote, backslash and control
// characters; everything else as UTF-8). Numbers use the C locale: integers as they are, other
// numbers in their shortest exact form.
#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <optional>

namespace kavora {

// None when the value cannot be written as JSON (a number that is not finite); error says why.
std::optional<QByteArray> prettyJson(const QJsonValue& value, QString* error = nullptr);

}  // namespace kavora
