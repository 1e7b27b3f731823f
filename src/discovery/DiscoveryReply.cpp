/*
 * Turns the bytes of one datagram into a Device, or into nothing when they are not an answer. The
 * source address, the encoding, the marker and the number of fields can each reject it; the two
 * number readers never do, so a malformed number gives 0 or its leading digits.
 */
#include "discovery/DiscoveryReply.h"

#include <QList>
#include <QStringDecoder>
#include <limits>

#include "core/NetworkHelpers.h"

namespace kavora::DiscoveryReply {
namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

std::int32_t parseHexField(const QByteArray& field) {
    std::uint32_t value = 0;
    for (const char c : field) {
        const int digit = hexDigit(c);
        if (digit < 0) break;
        // Unsigned, so digits past the eighth push the first ones out by a defined wrap instead of
        // overflowing: "123456789" leaves 0x23456789.
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    return static_cast<std::int32_t>(value);
}

std::int32_t parseDecimalField(const QByteArray& field) {
    qsizetype i = 0;
    while (i < field.size() && isBlank(field[i]))
        ++i;
    bool negative = false;
    if (i < field.size() && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
    std::int64_t value = 0;
    for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i) {
        value = value * 10 + (field[i] - '0');
        // The cap is one above the largest value so that its negation is exactly the smallest:
        // "-2147483648" stays exact, while "2147483648" ends at 2147483647.
        if (value > kMax + 1) value = kMax + 1;  // past either limit; keeps the sum bounded
    }
    if (negative) return static_cast<std::int32_t>(std::max(-value, kMin));
    return static_cast<std::int32_t>(std::min(value, kMax));
}

std::optional<Device> parse(const QByteArray& payload, const QString& host) {
    if (!KavoraGlobal::isValidIPAddress(host)) return std::nullopt;
    // Stateless makes a sequence cut off at the end of the payload an error, instead of a state
    // waiting for more bytes.
    auto decoder = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(payload);
    if (decoder.hasError() || !text.contains(QLatin1String(kMarker))) return std::nullopt;

    const QStringList fields = text.split(QLatin1Char(':'));
    if (fields.size() < 3) return std::nullopt;
    Device device;
    device.setMDevicename(fields[1]);
    device.setMHostIp(host);
    device.setMPort(parseDecimalField(fields[2].toUtf8()));
    // Each optional field has its own size test: an answer with six fields sets the feature word
    // and leaves the frame rate at the Device's default.
    if (fields.size() >= 6) device.setMServer_features(parseHexField(fields[5].toUtf8()));
    if (fields.size() >= 7) device.setMFps(parseHexField(fields[6].toUtf8()));
    device.setMUnReg(false);
    return device;
}

}  // namespace kavora::DiscoveryReply
