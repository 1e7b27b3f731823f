#pragma once
// Appends packed values to a growable buffer, multi-byte values in host byte order (prefixed
// bytes and texts carry an unsigned 32-bit length in front).
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace kavora {

class DataWriter {
public:
    // Writes into data, which must outlive the writer.
    explicit DataWriter(QByteArray& data) : data_(data) {}

    const QByteArray& data() const { return data_; }

    void writeBytes(const QByteArray& bytes) {
        if (!bytes.isEmpty()) data_.append(bytes);
    }
    void writeBytes(const void* bytes, std::uint32_t length) {
        if (length > 0) data_.append(static_cast<const char*>(bytes), length);
    }
    void writePrefixedBytes(const QByteArray& bytes) {
        writeUInt32(static_cast<std::uint32_t>(bytes.size()));
        writeBytes(bytes);
    }
    void writeInt16(std::int16_t v) { writeValue(v); }
    void writeUInt16(std::uint16_t v) { writeValue(v); }
    void writeInt32(std::int32_t v) { writeValue(v); }
    void writeUInt32(std::uint32_t v) { writeValue(v); }
    void writeInt64(std::int64_t v) { writeValue(v); }
    void writeUInt64(std::uint64_t v) { writeValue(v); }
    void writeByte(std::uint8_t v) { writeValue(v); }
    void writeBool(bool v) { writeByte(v ? 1 : 0); }
    void writeFloat(float v) { writeValue(v); }
    void writeDouble(double v) { writeValue(v); }
    void writeString(const QString& text) { writePrefixedBytes(text.toUtf8()); }

private:
    template <typename T>
    void writeValue(T v) {
        static_assert(std::is_trivially_copyable_v<T>);
        char bytes[sizeof(T)];
        std::memcpy(bytes, &v, sizeof(T));
        data_.append(bytes, sizeof(T));
    }

    QByteArray& data_;
};

}  // namespace kavora
