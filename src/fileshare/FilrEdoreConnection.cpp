/*
 * Decides how one HTTP request is answered, from its target, method and range, without sending
 * anything itself. answer() maps the request's target and the announced path through the same
 * filePathForURI and goes on only when both give the same file. The method, the file on disk and
 * the range are checked after that, in this order, and the first check that fails sets the status.
 * The result names the file, offset and length for the caller to send.
 */
#include "fileshare/FilrEdoreConnection.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <charconv>

#include "core/Logger.h"
#include "core/ShareFileTypes.h"
#include "fileshare/FilrEdorePaths.h"

namespace kavora {
namespace {

// Takes plain decimal digits only: from_chars accepts no sign or leading space for an unsigned
// type, and the end check turns down "12a". A number too large for 64 bits is none, not a wrapped
// value.
std::optional<std::uint64_t> number(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

FilrEdoreAnswer refusal(const QString& uri) {
    KVLogWarn("HTTP Server: Error 400 - Bad Request ({})", uri);
    FilrEdoreAnswer answer;
    answer.status = 400;
    return answer;
}

std::string contentTypeOf(const QString& path) {
    const QString mime = KavoraGlobal::mimeTypeForSharedFile(path);
    return mime == QLatin1String("*/*") ? "application/octet-stream" : mime.toStdString();
}

}  // namespace

// Has three outcomes: none, for which answer() sends the whole file; unsatisfiable, which becomes
// 416; or a range of at least one byte that lies inside the file.
std::optional<ByteRange> byteRangeOf(const std::string& field, std::uint64_t size) {
    std::string_view text = trimmed(field);
    constexpr std::string_view kUnit = "bytes=";
    if (text.substr(0, kUnit.size()) != kUnit) return std::nullopt;
    text.remove_prefix(kUnit.size());
    if (text.find(',') != std::string_view::npos) return std::nullopt;
    const std::size_t dash = text.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    const std::string_view firstText = trimmed(text.substr(0, dash));
    const std::string_view lastText = trimmed(text.substr(dash + 1));

    ByteRange range;
    if (firstText.empty()) {  // the last n bytes
        const std::optional<std::uint64_t> suffix = number(lastText);
        if (!suffix) return std::nullopt;
        if (*suffix == 0 || size == 0) return ByteRange{0, 0, true};
        // A suffix longer than the file means all of it: "-500" of 200 bytes gives first 0 and
        // length 200, and the subtraction cannot wrap.
        range.length = std::min(*suffix, size);
        range.first = size - range.length;
        return range;
    }
    const std::optional<std::uint64_t> first = number(firstText);
    if (!first) return std::nullopt;
    // An empty file has no last byte, and size - 1 would wrap around; the check of first against
    // size below then makes any start unsatisfiable.
    std::uint64_t last = size == 0 ? 0 : size - 1;
    if (!lastText.empty()) {
        const std::optional<std::uint64_t> asked = number(lastText);
        // An end before the start, as in "9-5", makes the field invalid, not unsatisfiable, so it
        // is ignored.
        if (!asked || *asked < *first) return std::nullopt;
        last = std::min(*asked, last);
    }
    // Must come before the length is computed, since last - first would wrap for a start past the
    // end. With 1000 bytes, "900-2000" gives last 999 and length 100, while "1000-" ends here.
    if (*first >= size) return ByteRange{0, 0, true};
    range.first = *first;
    range.length = last - *first + 1;
    return range;
}

std::optional<QString> FilrEdoreConnection::filePathForURI(const QString& uri) const {
    return FilrEdorePaths::filePathForURI(uri, documentRoot_, true);
}

FilrEdoreAnswer FilrEdoreConnection::answer(const FilrEdoreRequest& request,
                                            const QString& sharedFilePath) const {
    const QString uri = QString::fromStdString(request.target);
    if (sharedFilePath.isEmpty()) return refusal(uri);
    const std::optional<QString> asked = filePathForURI(uri);
    const std::optional<QString> shared = filePathForURI(sharedFilePath);
    // Both sides are compared as decoded, standardized paths, so different encodings of the same
    // path match. This precedes the method check, so a wrong target gets 400 whatever its method.
    if (!asked || !shared || *asked != *shared) return refusal(uri);

    FilrEdoreAnswer answer;
    if (request.method != "GET" && request.method != "HEAD") {
        answer.status = 405;
        answer.headers.emplace_back("Allow", "GET, HEAD");
        return answer;
    }
    const QFileInfo info(*asked);
    if (!info.isFile() || !info.isReadable()) {
        answer.status = 404;
        return answer;
    }
    const auto size = static_cast<std::uint64_t>(info.size());
    answer.file = *asked;
    answer.contentType = contentTypeOf(*asked);
    answer.status = 200;
    answer.length = size;
    if (request.range) {
        if (const std::optional<ByteRange> range = byteRangeOf(*request.range, size)) {
            if (range->unsatisfiable) {
                answer.status = 416;
                answer.length = 0;
                // No part of the file belongs to a 416; only its size is told, in Content-Range.
                answer.file.clear();
                answer.headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
                return answer;
            }
            answer.status = 206;
            answer.offset = range->first;
            answer.length = range->length;
            // The last position is inclusive: first 900 and length 100 of 1000 bytes give "bytes
            // 900-999/1000". The length is at least 1 here, so the subtraction cannot wrap.
            answer.headers.emplace_back("Content-Range",
                                        "bytes " + std::to_string(range->first) + "-" +
                                            std::to_string(range->first + range->length - 1) + "/" +
                                            std::to_string(size));
        }
    }
    return answer;
}

std::string httpDate() {
    // The C locale keeps day and month names English whatever the user's language, and the time
    // must be UTC because "GMT" is appended as fixed text.
    return QLocale::c()
        .toString(QDateTime::currentDateTimeUtc(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss"))
        .append(QStringLiteral(" GMT"))
        .toStdString();
}

}  // namespace kavora
