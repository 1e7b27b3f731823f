#pragma once
// Tests on what the user typed in the address or PIN field, the hexadecimal feature word, and
// the MD5 text that names download caches.
#include <QString>
#include <cstdint>

namespace kavora {

// The MD5 digest of the text's UTF-8 bytes up to the first zero byte, as 32 lower-case
// hexadecimal digits.
QString md5String(const QString& text);

namespace KavoraGlobal {

// A "." anywhere: typed text with a dot is an address, other text a PIN.
bool ifContainDot(const QString& text);
// 6 or 8 UTF-16 code units.
bool ifEnterPinCountIsValid(const QString& text);
// False when any UTF-16 code unit is above 256 (so U+0100 still passes); the empty text passes.
bool removeChinese(const QString& text);
// The leading hexadecimal number of the text, read like scanf's "%x" (leading white space, an
// optional sign and "0x" allowed) into 32 bits, keeping the last eight digits, sign-extended;
// 0 for no text and for text that does not start with a hexadecimal number.
std::int64_t numberWithHexString(const QString& text);

}  // namespace KavoraGlobal
}  // namespace kavora
