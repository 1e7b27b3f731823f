/*
 * Small stateless text functions: a digest, checks on typed text and a tolerant hexadecimal parser
 * that stops at the first character that does not fit.
 */
#include "core/TextHelpers.h"

#include <QCryptographicHash>

namespace kavora {

QString md5String(const QString& text) {
    QByteArray bytes = text.toUtf8();
    if (const qsizetype zero = bytes.indexOf('\0'); zero >= 0) bytes.truncate(zero);
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

namespace KavoraGlobal {

bool ifContainDot(const QString& text) {
    return text.contains(QLatin1Char('.'));
}

bool ifEnterPinCountIsValid(const QString& text) {
    return text.size() == 6 || text.size() == 8;
}

bool removeChinese(const QString& text) {
    for (const QChar unit : text)
        if (unit.unicode() > 256) return false;
    return true;
}

std::int64_t numberWithHexString(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    const char* p = bytes.constData();
    const char* const end = p + bytes.size();
    auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    auto digitOf = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    while (p < end && isSpace(*p))
        ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    // The prefix is skipped only when a hexadecimal digit follows. "0x1F" gives 31, while in "0xg"
    // the "0" is the whole number and the result is 0.
    if (end - p >= 3 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && digitOf(p[2]) >= 0) p += 2;
    // Unsigned arithmetic wraps: a 32-bit value keeps the last eight digits.
    std::uint32_t value = 0;
    // Each digit shifts the earlier ones up four bits, so "123456789" ends as 0x23456789.
    for (; p < end && digitOf(*p) >= 0; ++p)
        value = (value << 4) | static_cast<std::uint32_t>(digitOf(*p));
    if (negative) value = 0u - value;
    // Going through the signed 32-bit type extends the sign: "FFFFFFFF" gives -1, not 4294967295.
    return static_cast<std::int32_t>(value);
}

}  // namespace KavoraGlobal
}  // namespace kavora
