/*
 * Walks a JSON value recursively and appends its text to one buffer. The writer picks a method by
 * value type; arrays and objects call back into it with a depth one higher, which sets the
 * indentation. Only a number can fail, and that failure passes up through every open container, so
 * the caller gets either the whole text or an error.
 */
#include "core/PrettyJson.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <QVariant>
#include <cmath>

namespace kavora {
namespace {

class Writer {
public:
    bool write(const QJsonValue& value, int depth) {
        switch (value.type()) {
            case QJsonValue::Null:
            // A value that is undefined has no JSON form of its own and is written like null.
            case QJsonValue::Undefined:
                out_ += "null";
                return true;
            case QJsonValue::Bool:
                out_ += value.toBool() ? "true" : "false";
                return true;
            case QJsonValue::Double:
                return writeNumber(value);
            case QJsonValue::String:
                writeString(value.toString());
                return true;
            case QJsonValue::Array:
                return writeArray(value.toArray(), depth);
            case QJsonValue::Object:
                return writeObject(value.toObject(), depth);
        }
        return false;
    }

    QByteArray out_;
    QString error_;

private:
    void indent(int depth) { out_.append(QByteArray(2 * depth, ' ')); }

    bool writeNumber(const QJsonValue& value) {
        const QVariant number = value.toVariant();  // keeps integers apart from other numbers
        // Integers take the 64-bit path because a double holds only 53 bits: 9007199254740993
        // would come out as 9007199254740992.
        if (number.typeId() == QMetaType::LongLong) {
            out_ += QByteArray::number(number.toLongLong());
            return true;
        }
        const double d = value.toDouble();
        // JSON has no text for infinity or NaN, so the write stops here and error_ keeps the
        // reason.
        if (!std::isfinite(d)) {
            error_ = QStringLiteral("Invalid number value (%1) in JSON write").arg(d);
            return false;
        }
        out_ += QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
        return true;
    }

    void writeString(const QString& text) {
        out_ += '"';
        for (const char c : text.toUtf8()) {
            switch (c) {
                case '"':
                    out_ += "\\\"";
                    break;
                case '\\':
                    out_ += "\\\\";
                    break;
                case '\n':
                    out_ += "\\n";
                    break;
                case '\r':
                    out_ += "\\r";
                    break;
                case '\t':
                    out_ += "\\t";
                    break;
                case '\b':
                    out_ += "\\b";
                    break;
                case '\f':
                    out_ += "\\f";
                    break;
                default:
                    if (static_cast<unsigned char>(c) < 0x20) {
                        out_ += QByteArray("\\u00") +
                                QByteArray::number(static_cast<unsigned char>(c), 16)
                                    .rightJustified(2, '0');
                    } else {
                        out_ += c;
                    }
            }
        }
        out_ += '"';
    }

    bool writeArray(const QJsonArray& array, int depth) {
        if (array.isEmpty()) {
            out_ += "[]";
            return true;
        }
        out_ += "[\n";
        for (qsizetype i = 0; i < array.size(); ++i) {
            indent(depth + 1);
            if (!write(array.at(i), depth + 1)) return false;
            // The comma goes only between elements, since JSON allows none after the last.
            out_ += i + 1 < array.size() ? ",\n" : "\n";
        }
        indent(depth);
        out_ += ']';
        return true;
    }

    bool writeObject(const QJsonObject& object, int depth) {
        // Handled apart so that an empty object stays on one line, without the line breaks and
        // indentation below.
        if (object.isEmpty()) {
            out_ += "{}";
            return true;
        }
        out_ += "{\n";
        for (auto it = object.begin(); it != object.end(); ++it) {
            indent(depth + 1);
            writeString(it.key());
            out_ += " : ";
            if (!write(it.value(), depth + 1)) return false;
            out_ += std::next(it) != object.end() ? ",\n" : "\n";
        }
        indent(depth);
        out_ += '}';
        return true;
    }
};

}  // namespace

std::optional<QByteArray> prettyJson(const QJsonValue& value, QString* error) {
    Writer writer;
    if (!writer.write(value, 0)) {
        // The text written before the failure is incomplete and is dropped with the writer.
        if (error) *error = writer.error_;
        return std::nullopt;
    }
    return writer.out_;
}

}  // namespace kavora
