#pragma once
// Forms of an H.264 byte stream: Annex-B (start codes) and 4-byte length prefixes.
#include <QByteArray>
#include <QList>

namespace kavora {

// The NAL units of a buffer, without start codes or prefixes.
QList<QByteArray> splitAnnexB(const QByteArray& bytes);
QList<QByteArray> splitLengthPrefixed(const QByteArray& bytes);
QByteArray annexBToLengthPrefixed(const QByteArray& annexB);

}  // namespace kavora
