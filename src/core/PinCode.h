#pragma once
// Turns a PIN that a receiver shows into the receiver's address. Eight capital letters encode the
// whole IPv4 address; six digits encode its last two octets, the first two being this machine's.
// Anything else is a wrong PIN: no address.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace kavora {

class PinCode {
public:
    // The alphabet "A" to "Z"; the counts are set here too, so a converter is ready at once.
    PinCode();
    void initMaxComb();

    // 26^(n-1) for n >= 2, otherwise 1.
    std::int64_t get26Power(std::int64_t n) const;
    // The alphabet position of the low 8 bits of the code unit at index, or the largest signed
    // 64-bit value when that is no capital letter (or the index is outside the text).
    std::int64_t getSpecificCharAtIndex(std::int64_t index, const QString& text) const;

    std::optional<QString> eightCharPinToIP(const QString& pin) const;
    std::optional<QString> sixNumberPinToIP(const QString& pin) const;

    const QStringList& alphabet() const { return alphabet_; }
    std::int64_t allCharComb() const { return allCharComb_; }
    std::int64_t allIPComb() const { return allIPComb_; }

private:
    QStringList alphabet_;
    std::int64_t allCharComb_ = 0;
    std::int64_t allIPComb_ = 0;
};

}  // namespace kavora
