#pragma once
// Reads packed values from a byte buffer at a read position (poz), multi-byte values in host
// byte order, as DataWriter writes them. Every read checks what remains: a read that does not
// fit gives nothing and leaves the position where it was.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstring>
#include <optional>
#include <type_traits>

namespace kavora {

class DataReader {
public:
    explicit DataReader(QByteArray data) : data_(std::move(data)) {}

    const QByteArray& data() const { return data_; }
    std::uint64_t poz() const { return poz_; }
    void setPoz(std::uint64_t poz) { poz_ = poz; }
    std::uint64_t remaining() const {
        const auto size = static_cast<std::uint64_t>(data_.size());
        return poz_ < size ? size - poz_ : 0;
    }

    // count bytes; none (and no advance) for 0 or more than remain.
    std::optional<QByteArray> readBytes(std::uint64_t count) {
        if (count == 0 || count > remaining()) return std::nullopt;
        QByteArray bytes = data_.mid(static_cast<qsizetype>(poz_), static_cast<qsizetype>(count));
        poz_ += count;
        return bytes;
    }
    // An unsigned 32-bit length, then that many bytes; an empty result for length 0.
    std::optional<QByteArray> readPrefixedBytes() {
        const std::uint64_t start = poz_;
        const std::optional<std::uint32_t> length = readUInt32();
        if (!length) return std::nullopt;
        if (*length == 0) return QByteArray();
        std::optional<QByteArray> bytes = readBytes(*length);
        if (!bytes) poz_ = start;
        return bytes;
    }
    std::optional<std::int16_t> readInt16() { return readValue<std::int16_t>(); }
    std::optional<std::uint16_t> readUInt16() { return readValue<std::uint16_t>(); }
    std::optional<std::int32_t> readInt32() { return readValue<std::int32_t>(); }
    std::optional<std::uint32_t> readUInt32() { return readValue<std::uint32_t>(); }
    std::optional<std::int64_t> readInt64() { return readValue<std::int64_t>(); }
    std::optional<std::uint64_t> readUInt64() { return readValue<std::uint64_t>(); }
    std::optional<std::uint8_t> readByte() { return readValue<std::uint8_t>(); }
    std::optional<bool> readBool() {
        const std::optional<std::uint8_t> byte = readByte();
        if (!byte) return std::nullopt;
        return *byte != 0;
    }
    std::optional<float> readFloat() { return readValue<float>(); }
    std::optional<double> readDouble() { return readValue<double>(); }
    std::optional<QString> readString() {
        const std::optional<QByteArray> bytes = readPrefixedBytes();
        if (!bytes) return std::nullopt;
        return QString::fromUtf8(*bytes);
    }

private:
    template <typename T>
    std::optional<T> readValue() {
        static_assert(std::is_trivially_copyable_v<T>);
        if (remaining() < sizeof(T)) return std::nullopt;
        T v;
        std::memcpy(&v, data_.constData() + poz_, sizeof(T));
        poz_ += sizeof(T);
        return v;
    }

    QByteArray data_;
    std::uint64_t poz_ = 0;
};

}  // namespace kavora
