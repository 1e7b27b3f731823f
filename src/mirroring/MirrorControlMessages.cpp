/*
 * Writes the mirroring control requests and reads the answers to them. Request bodies are binary
 * property lists built node by node; a body then goes with its headers into one byte string.
 * Answers arrive in two forms: a property list naming the audio port, and JSON text asking for an
 * encoder change. Both readers give none when the structure does not fit, and both use one lenient
 * integer rule, so a number and its text form count alike. The functions share no state and do no
 * network work themselves.
 */
#include "mirroring/MirrorControlMessages.h"

#include <plist/plist.h>

#include <QJsonObject>
#include <QJsonValue>
#include <limits>
#include <memory>

#include "core/KavoraGlobalJson.h"
#include "core/Logger.h"
#include "mirroring/EncoderSettings.h"

namespace kavora::mirrorcontrol {
namespace {

// Freeing a root frees the whole tree below it, so only roots are held in a PlistPtr; a child held
// in one too would be freed twice.
struct PlistDeleter {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

QByteArray toBinary(plist_t root) {
    char* bytes = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(root, &bytes, &length);
    // Copies the bytes, because the library's buffer is released on the next line. If nothing was
    // written, null and 0 give an empty array.
    QByteArray result(bytes, qsizetype(length));
    plist_to_bin_free(bytes);
    return result;
}

// {"streams": [stream]}; takes the stream.
QByteArray streamsBody(plist_t stream) {
    PlistPtr root(plist_new_dict());
    plist_t streams = plist_new_array();
    // From here the array owns the stream, and the root soon owns the array, so the caller must
    // not free or reuse its node.
    plist_array_append_item(streams, stream);
    plist_dict_set_item(root.get(), "streams", streams);
    return toBinary(root.get());
}

// An integer as a number or numeric text reads it: leading white space, a sign, the digits
// that follow; 0 for anything else. Booleans count as 0 and 1.
std::int64_t integerValue(const QJsonValue& value) {
    if (value.isDouble()) {
        const double d = value.toDouble();
        // Converting a double outside the 64-bit range is undefined, hence the bounds; NaN fails
        // both comparisons and gives 0. Fractions are cut: 29.97 becomes 29.
        return d > -9e18 && d < 9e18 ? std::int64_t(d) : 0;
    }
    if (value.isBool()) return value.toBool() ? 1 : 0;
    if (!value.isString()) return 0;
    const QByteArray text = value.toString().trimmed().toLatin1();
    qsizetype end = 0;
    if (end < text.size() && (text[end] == '-' || text[end] == '+')) ++end;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9')
        ++end;
    bool ok = false;
    // Text after the digits is ignored, so "1920px" gives 1920. No digits, a lone sign or a number
    // beyond 64 bits leaves ok false and gives 0.
    const std::int64_t n = text.left(end).toLongLong(&ok);
    return ok ? n : 0;
}

// A string node's bytes, read through its length; none for another type and for text with a NUL
// in it (libplist aborts when such a string is read as C text).
std::optional<QByteArray> stringValue(plist_t node) {
    if (!node || plist_get_node_type(node) != PLIST_STRING) return std::nullopt;
    std::uint64_t length = 0;
    const char* text = plist_get_string_ptr(node, &length);
    if (!text || length > std::uint64_t(std::numeric_limits<qsizetype>::max())) return std::nullopt;
    QByteArray bytes(text, qsizetype(length));
    if (bytes.contains('\0')) return std::nullopt;
    return bytes;
}

}  // namespace

QByteArray buildRequest(const QString& method, const QString& host, std::uint16_t cseq,
                        std::optional<std::int64_t> aspectRatio, const QByteArray& body,
                        const QList<QPair<QString, QString>>& extraHeaders) {
    QByteArray request;
    request += method.toUtf8() + " rtsp://" + host.toUtf8() + " RTSP/1.0\r\n";
    request += "CSeq: " + QByteArray::number(cseq) + "\r\n";
    // Left out only when no value is given; a ratio of 0 is still sent.
    if (aspectRatio) request += "AspectRatio: " + QByteArray::number(*aspectRatio) + "\r\n";
    if (!body.isEmpty()) request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    request += QByteArray("User-Agent: ") + kUserAgent + "\r\n";
    for (const auto& [name, value] : extraHeaders)
        request += name.toUtf8() + ": " + value.toUtf8() + "\r\n";
    // The blank line ends the headers and is needed even when no body follows.
    request += "\r\n";
    request += body;
    return request;
}

QByteArray videoSetupBody(const QString& senderName, bool extendScreen) {
    plist_t stream = plist_new_dict();
    plist_dict_set_item(stream, "type", plist_new_uint(kVideoStreamType));
    plist_dict_set_item(stream, "MacOSXStream", plist_new_bool(1));
    const QByteArray name = senderName.toUtf8();
    // Sent as a data node holding the UTF-8 bytes, not as a string node.
    plist_dict_set_item(stream, "machine_name",
                        plist_new_data(name.constData(), std::uint64_t(name.size())));
    // A mirrored screen is shown by the missing key, not by a 0.
    if (extendScreen) plist_dict_set_item(stream, "extend_screen", plist_new_uint(1));
    return streamsBody(stream);
}

QByteArray audioSetupBody() {
    plist_t stream = plist_new_dict();
    plist_dict_set_item(stream, "type", plist_new_uint(kAudioStreamType));
    plist_dict_set_item(stream, "audioFormat", plist_new_uint(kAudioFormatAacEld));
    return streamsBody(stream);
}

QByteArray teardownBody() {
    plist_t stream = plist_new_dict();
    plist_dict_set_item(stream, "type", plist_new_uint(kVideoStreamType));
    return streamsBody(stream);
}

// The number is not range-checked here: 0, negative or large values are returned as they are, and
// KVAudioSession sends nothing for a port outside 1 to 65535.
std::optional<std::int64_t> audioDataPort(const QByteArray& body) {
    if (body.isEmpty()) return std::nullopt;
    plist_t parsed = nullptr;
    plist_from_memory(body.constData(), std::uint32_t(body.size()), &parsed);
    PlistPtr root(parsed);
    if (!root || plist_get_node_type(root.get()) != PLIST_DICT) return std::nullopt;
    // This node and those fetched below still belong to root, so they are valid only until it goes
    // and must not be freed.
    plist_t streams = plist_dict_get_item(root.get(), "streams");
    if (!streams || plist_get_node_type(streams) != PLIST_ARRAY ||
        plist_array_get_size(streams) == 0)
        return std::nullopt;
    plist_t first = plist_array_get_item(streams, 0);
    if (!first || plist_get_node_type(first) != PLIST_DICT) return std::nullopt;
    plist_t port = plist_dict_get_item(first, "dataPort");
    if (!port) return std::nullopt;
    switch (plist_get_node_type(port)) {
        case PLIST_UINT: {
            std::uint64_t value = 0;
            plist_get_uint_val(port, &value);
            // Negative integers arrive as their two's complement.
            return std::int64_t(value);
        }
        case PLIST_REAL: {
            double value = 0;
            plist_get_real_val(port, &value);
            if (!(value > -1e18 && value < 1e18)) return std::nullopt;
            return std::int64_t(value);
        }
        case PLIST_STRING: {
            const std::optional<QByteArray> text = stringValue(port);
            if (!text) return std::nullopt;
            // Text without leading digits gives port 0 here, not none.
            return integerValue(QJsonValue(QString::fromUtf8(*text)));
        }
        default:
            return std::nullopt;
    }
}

// wholeAnswer serves only the log lines; the values come from body alone.
std::optional<EncoderRequest> encoderChange(const QString& body, const QString& wholeAnswer) {
    const std::optional<QJsonObject> dict = KavoraGlobal::dictionaryWithJsonString(body);
    if (!dict) {
        // Most answers carry no body at all: that is no news worth a line at info level.
        if (body.isEmpty())
            KVLogDebug("encoderAttributeChange command parse dict error:{}",
                       log::receiverText(wholeAnswer));
        else
            KVLogInfo("encoderAttributeChange command parse dict error:{}",
                      log::receiverText(wholeAnswer));
        return std::nullopt;
    }
    // A missing key reads as 0, the same as an explicit 0 or unreadable text.
    const std::int64_t width = integerValue(dict->value("casting_win_width"));
    const std::int64_t height = integerValue(dict->value("casting_win_height"));
    const std::int64_t framerate = integerValue(dict->value("Framerate"));
    const std::int64_t feature = integerValue(dict->value("feature"));
    const std::int64_t bitrate = integerValue(dict->value("bitrate"));
    const std::int64_t iInterval = integerValue(dict->value("i-interval"));
    const std::int64_t idrReq = integerValue(dict->value("idr_req"));
    // These four are required. The other three may be 0, which has a meaning of its own: default
    // bit rate, no key frame interval, no forced key frames.
    if (width == 0 || height == 0 || framerate == 0 || feature == 0) {
        KVLogInfo("encoderAttributeChange dict parse value error");
        return std::nullopt;
    }
    // Only the lowest bit counts: feature 3 passes, 2 is refused.
    if ((feature & 1) == 0) {
        KVLogInfo("encoderAttributeChange dict parse feature not correct");
        return std::nullopt;
    }
    // A refused size does not refuse the request: with width 32 the size is none, yet both key
    // frame values are still handed on. Those two are set even when their keys were absent, so an
    // absent key resets the value to 0.
    return EncoderRequest{idrReq, iInterval, checkedEncoderSize(width, height, framerate, bitrate)};
}

// The time-out is tested first, so a blocked connection with writes piling up still ends. With 5
// unanswered and 1 write waiting it sends; with 2 waiting it skips, adding nothing to the queue;
// with 6 unanswered it times out whatever is waiting.
HeartbeatTick heartbeatTick(std::int64_t unanswered, int waitingWrites) {
    if (unanswered > 5) return HeartbeatTick::TimedOut;
    return waitingWrites < 2 ? HeartbeatTick::Send : HeartbeatTick::Skip;
}

}  // namespace kavora::mirrorcontrol
