/*
 * Translates between local paths, the paths announced to a receiver and the URIs it sends back. On
 * the way out, volumeShapedFileURL gives a path its volume form and sharedFilePathForURL turns
 * that into the announced path. On the way back, filePathForURI decodes a URI and places it below
 * the document root. Both directions use standardizePath, which works on the text alone.
 */
#include "fileshare/FilrEdorePaths.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

namespace kavora::FilrEdorePaths {
namespace {

constexpr char kVolumesSegment[] = "/Volumes/";

QString encodePath(const QString& path) {
    return QString::fromLatin1(path.toUtf8().toPercentEncoding("/"));
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

QStringList mountRootsForUser(const QString& userName) {
    // Without a usable name there are no mount roots, and volumeShapedFileURL then treats each
    // path as lying on the boot volume.
    if (userName.isEmpty() || userName.contains(QLatin1Char('/'))) return {};
    return {QStringLiteral("/media/") + userName, QStringLiteral("/run/media/") + userName};
}

QString volumeShapedFileURL(const QString& localPath, const QStringList& mountRoots) {
    for (const QString& root : mountRoots) {
        // The closing slash keeps the root /media/me from matching /media/me2/x.
        const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
        if (!localPath.startsWith(prefix)) continue;
        const QString inside = localPath.mid(prefix.size());
        // A file inside a volume lies below the volume's folder.
        const qsizetype slash = inside.indexOf(QLatin1Char('/'));
        if (slash <= 0 || slash == inside.size() - 1) continue;
        return QStringLiteral("file://") + encodePath(QStringLiteral("/Volumes/") + inside);
    }
    return QStringLiteral("file://") + encodePath(localPath);
}

QString sharedFilePathForURL(const QString& fileURL, const QString& bootVolumeName) {
    static const QString scheme = QStringLiteral("file://");
    const QString path = fileURL.startsWith(scheme) ? fileURL.mid(scheme.size()) : fileURL;
    if (path.startsWith(QLatin1String(kVolumesSegment))) {
        // sizeof counts the closing NUL, so 10 - 2 = 8 skips "/Volumes" and keeps the next slash:
        // "/Volumes/USB/x.mp4" gives "/USB/x.mp4".
        return standardizePath(path.mid(int(sizeof(kVolumesSegment)) - 2));
    }
    // No character is exempted here, so a slash in the name is encoded as well. "File System" and
    // /home/me/x.mp4 give "/File%20System/home/me/x.mp4".
    const QString volume = QString::fromLatin1(bootVolumeName.toUtf8().toPercentEncoding());
    return standardizePath(QLatin1Char('/') + volume + path);
}

QString standardizePath(const QString& path) {
    const bool absolute = path.startsWith(QLatin1Char('/'));
    QStringList kept;
    for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".")) continue;
        if (part == QLatin1String("..")) {
            // ".." takes back the last kept part. At the top of an absolute path it is dropped
            // ("/../a" gives "/a"); a relative path keeps it ("a/../../b" gives "../b").
            if (!kept.isEmpty() && kept.last() != QLatin1String("..")) {
                kept.removeLast();
            } else if (!absolute) {
                kept.append(part);
            }
            continue;
        }
        kept.append(part);
    }
    const QString joined = kept.join(QLatin1Char('/'));
    return absolute ? QLatin1Char('/') + joined : joined;
}

std::optional<QString> percentDecode(const QString& text) {
    const QByteArray in = text.toUtf8();
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        char c = in[i];
        if (c == '%') {
            // Both digits must be there: in "a%4" the "%" is at 1 and 1 + 2 reaches the size 3, so
            // decoding fails.
            if (i + 2 >= in.size()) return std::nullopt;
            const int high = hexValue(in[i + 1]);
            const int low = hexValue(in[i + 2]);
            if (high < 0 || low < 0) return std::nullopt;
            c = static_cast<char>(high * 16 + low);
            i += 2;
        }
        if (c == '\0') return std::nullopt;
        out.append(c);
    }
    // Stateless makes a UTF-8 sequence cut off at the end an error. decode() works lazily, so the
    // QString must be built before hasError() is asked.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(out);
    if (decoder.hasError()) return std::nullopt;
    return decoded;
}

std::optional<QString> filePathForURI(const QString& uri, const QString& documentRoot,
                                      bool allowDirectory) {
    if (documentRoot.isEmpty() || !documentRoot.startsWith(QLatin1Char('/'))) return std::nullopt;
    QString relative = uri;
    // Cut before decoding, so that an encoded "%3F" stays part of the file's name.
    const qsizetype cut = relative.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    if (cut >= 0) relative.truncate(cut);
    if (!relative.startsWith(QLatin1Char('/'))) relative.prepend(QLatin1Char('/'));
    const std::optional<QString> once = percentDecode(relative);
    if (!once) return std::nullopt;

    const QString root = standardizePath(documentRoot);
    QString joined = root + *once;
    if (*once == QLatin1String("/")) joined += QLatin1Char('/');
    const std::optional<QString> twice = percentDecode(joined);
    if (!twice) return std::nullopt;
    const QString full = standardizePath(*twice);
    // Tested after both decodings and the standardizing, so a ".." encoded twice has already taken
    // effect. The slash keeps out a sibling such as root2, and the root itself. Links are not
    // resolved, since the boot volume's link leads out of the root to "/".
    if (!full.startsWith(root + QLatin1Char('/'))) return std::nullopt;

    if (!allowDirectory && QFileInfo(full).isDir()) {
        for (const char* index : {"index.html", "index.htm"}) {
            const QString candidate = full + QLatin1Char('/') + QLatin1String(index);
            if (QFileInfo::exists(candidate)) return candidate;
        }
        return std::nullopt;
    }
    return full;
}

QByteArray openfileCommand(const QString& path, const QString& mimeType) {
    // The two-argument arg() fills both places in one pass; chained calls would take a "%20"
    // within the path for a place marker.
    return QStringLiteral("Openfile\r\nOpen %1 %2\r\n\r\n").arg(path, mimeType).toUtf8();
}

}  // namespace kavora::FilrEdorePaths
