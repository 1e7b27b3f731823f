/*
 * Alters the first 16 bytes of a buffer reversibly, by adding a key vector and reordering the
 * sums, and loads that key from the stored defaults. Both directions need the same key and leave
 * the bytes after the first 16 as they are. The two key parts are checked separately, so a bad one
 * falls back to its default without affecting the other.
 */
#include "mirroring/SafeModeScramble.h"

#include <QStringList>

#include "core/Logger.h"
#include "platform/UserDefaults.h"

namespace kavora {

// The second table holds each index from 0 to 15 once; without that the reordering could not be
// undone.
SafeModeKey SafeModeKey::defaultKey() {
    return SafeModeKey{{0x4b, 0x61, 0x76, 0x6f, 0x72, 0x61, 0x53, 0x61, 0x66, 0x65, 0x4d, 0x6f,
                        0x64, 0x65, 0x31, 0x36},
                       {7, 12, 3, 14, 0, 9, 5, 10, 15, 2, 11, 6, 1, 13, 8, 4}};
}

SafeModeKey SafeModeKey::fromDefaults(const UserDefaults& defaults) {
    SafeModeKey key = defaultKey();
    if (defaults.hasStoredValue(kMirrorSafeModeVector)) {
        const QByteArray hex = defaults.stringForKey(kMirrorSafeModeVector).trimmed().toLatin1();
        const QByteArray bytes = QByteArray::fromHex(hex);
        // fromHex skips characters that are not hexadecimal, so converting back and comparing is
        // what exposes them.
        if (hex.size() == 32 && bytes.size() == 16 && bytes.toHex() == hex.toLower()) {
            for (int i = 0; i < 16; ++i)
                key.vector[i] = static_cast<std::uint8_t>(bytes[i]);
        } else {
            KVLogError("{} is not 32 hexadecimal digits; the default is used",
                       kMirrorSafeModeVector);
        }
    }
    if (defaults.hasStoredValue(kMirrorSafeModePermutation)) {
        const QStringList parts =
            defaults.stringForKey(kMirrorSafeModePermutation).split(',', Qt::SkipEmptyParts);
        std::array<std::uint32_t, 16> table{};
        std::array<bool, 16> seen{};
        // Sixteen indices in range with no repeat must form a permutation. They gather in a
        // separate table, so a list that fails halfway leaves the key untouched.
        bool ok = parts.size() == 16;
        for (int i = 0; ok && i < 16; ++i) {
            const int index = parts[i].trimmed().toInt(&ok);
            ok = ok && index >= 0 && index < 16 && !seen[index];
            if (ok) {
                seen[index] = true;
                table[i] = static_cast<std::uint32_t>(index);
            }
        }
        if (ok) {
            key.permutation = table;
        } else {
            KVLogError("{} is not a permutation of 0-15; the default is used",
                       kMirrorSafeModePermutation);
        }
    }
    return key;
}

// Sums wrap at 256: 0xF0 + 0x20 gives 0x10. They are kept apart because reordering in place would
// overwrite bytes still to be read. Buffers under 16 bytes stay unchanged.
void scrambleSafeModeFrame(std::uint8_t* bytes, std::size_t length, const SafeModeKey& key) {
    if (!bytes || length < 16) return;
    std::uint8_t sums[16];
    for (int i = 0; i < 16; ++i)
        sums[i] = static_cast<std::uint8_t>(bytes[i] + key.vector[i]);
    for (int i = 0; i < 16; ++i)
        bytes[i] = sums[key.permutation[i] & 15];
}

// Undoes the steps in reverse order: each byte returns to its old index, then the vector is
// subtracted, again wrapping, so 0x10 - 0x20 gives 0xF0.
void unscrambleSafeModeFrame(std::uint8_t* bytes, std::size_t length, const SafeModeKey& key) {
    if (!bytes || length < 16) return;
    std::uint8_t sums[16];
    for (int i = 0; i < 16; ++i)
        sums[key.permutation[i] & 15] = bytes[i];
    for (int i = 0; i < 16; ++i)
        bytes[i] = static_cast<std::uint8_t>(sums[i] - key.vector[i]);
}

}  // namespace kavora
