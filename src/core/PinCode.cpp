/*
 * Decodes a typed PIN into a dotted IPv4 address by undoing a number that counts down from its
 * largest value. The eight-letter form reads the PIN in base 26 through the alphabet that the
 * constructor fills, while the six-digit form borrows two octets from this machine's own address.
 * Both check length and characters first and the built address last, and give no address when a
 * check fails.
 */
#include "core/PinCode.h"

#include <limits>

#include "core/NetworkHelpers.h"

namespace kavora {
namespace {

bool allWithin(const QString& text, char first, char last) {
    for (const QChar unit : text)
        if (unit.unicode() < first || unit.unicode() > last) return false;
    return true;
}

}  // namespace

PinCode::PinCode() {
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        alphabet_.append(QString(QLatin1Char(letter)));
    initMaxComb();
}

void PinCode::initMaxComb() {
    allCharComb_ = 208827064576;  // 26^8
    allIPComb_ = 4294967296;      // 2^32
}

std::int64_t PinCode::get26Power(std::int64_t n) const {
    std::int64_t power = 1;
    for (std::int64_t i = 1; i < n; ++i)
        power *= 26;
    return power;
}

std::int64_t PinCode::getSpecificCharAtIndex(std::int64_t index, const QString& text) const {
    constexpr std::int64_t kNotFound = std::numeric_limits<std::int64_t>::max();
    if (index < 0 || index >= text.size()) return kNotFound;
    const QChar low(text.at(static_cast<qsizetype>(index)).unicode() & 0xFF);
    const qsizetype position = alphabet_.indexOf(QString(low));
    return position < 0 ? kNotFound : position;
}

std::optional<QString> PinCode::eightCharPinToIP(const QString& pin) const {
    if (pin.size() != 8 || !allWithin(pin, 'A', 'Z')) return std::nullopt;
    const std::int64_t n = pin.size();
    std::int64_t v = 0;
    // The first letter weighs 26^7 and the last 26^0, so AAAAAAAB gives v = 1.
    for (std::int64_t i = 0; i < n; ++i) {
        // A value cut to 32 bits: "not found" would count as -1.
        const auto value = static_cast<std::int32_t>(getSpecificCharAtIndex(i, pin));
        v += value * get26Power(n - i);
    }
    // ZZZZZZZA gives v = 208827064550, so w = 25 and the address is 0.0.0.25. The remainder is
    // needed because w can be larger than 32 bits, so several PINs share one address.
    const std::int64_t w = allCharComb_ - 1 - v;
    const std::int64_t x = w % allIPComb_;
    const QString address = QStringLiteral("%1.%2.%3.%4")
                                .arg(x / (1 << 24))
                                .arg((x % (1 << 24)) / (1 << 16))
                                .arg((x % (1 << 16)) / (1 << 8))
                                .arg(x % (1 << 8));
    if (!KavoraGlobal::isValidIPAddress(address)) return std::nullopt;
    return address;
}

std::optional<QString> PinCode::sixNumberPinToIP(const QString& pin) const {
    if (pin.size() != 6 || !allWithin(pin, '0', '9')) return std::nullopt;
    const std::int64_t v = pin.toLongLong();
    // 999742 gives b = 257 and the last octets 1.1. Since b can pass 65535, 934206 (b = 65793)
    // ends in the same two octets.
    const std::int64_t b = 999999 - v;
    const std::optional<QString> own = KavoraGlobal::getMineIPAddress();
    if (!own) return std::nullopt;
    const QStringList octets = own->split(QLatin1Char('.'));
    if (octets.size() < 2) return std::nullopt;
    const QString address =
        QStringLiteral("%1.%2.%3.%4").arg(octets[0], octets[1]).arg((b % 65536) / 256).arg(b % 256);
    if (!KavoraGlobal::isValidIPAddress(address)) return std::nullopt;
    return address;
}

}  // namespace kavora
