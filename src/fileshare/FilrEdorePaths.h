#pragma once
// The path rules of the file server: how a chosen file is named to the receiver, and which file a
// request of the receiver names. Pure functions, callable from any thread.
//
// The receiver asks for files as "/" + volume name + path, below a document root in which every
// volume is a folder: the boot volume (a link to "/") under its display name, and each mounted
// volume under its own name. A Linux path is given that shape first (volumeShapedFileURL), so
// that the announcing and mapping rules below read as they would on a machine with such a
// folder of volumes.
#include <QString>
#include <QStringList>
#include <optional>

namespace kavora::FilrEdorePaths {

// The folders that hold mounted volumes, one folder per volume: /media/$USER and
// /run/media/$USER.
QStringList mountRootsForUser(const QString& userName);

// The percent-encoded file URL of a local absolute path (every byte but letters, digits, "-._~"
// and "/" encoded as UTF-8): a path inside a volume of one of the mount roots
// (<root>/<volume>/rest) becomes file:///Volumes/<volume>/rest, any other file:///<path>.
QString volumeShapedFileURL(const QString& localPath, const QStringList& mountRoots);

// The path announced for a file URL: a URL whose first path segment is "Volumes" lies on a
// mounted volume and gives the path from there on (/USB/x.mp4); any other gives "/" + the boot
// volume's name (percent-encoded) + the URL's path. Standardized, still percent-encoded.
QString sharedFilePathForURL(const QString& fileURL, const QString& bootVolumeName);

// Repeated separators, "." and ".." removed; no trailing separator but for "/" itself.
QString standardizePath(const QString& path);

// Percent-decoding that fails on a "%" not followed by two hexadecimal digits, on bytes that
// are not UTF-8 and on a decoded NUL.
std::optional<QString> percentDecode(const QString& text);

// The file below the document root that a request URI names, or none: the URI (query and
// fragment dropped) is decoded once, joined to the root, decoded a second time (a receiver
// that encodes the announced path once more still reaches it) and standardized; what does not
// lie inside the root is none. A folder gives its index.html or index.htm unless folders are
// allowed. Existence of the file is not checked.
std::optional<QString> filePathForURI(const QString& uri, const QString& documentRoot,
                                      bool allowDirectory);

// The command that asks the receiver to open the shared file.
QByteArray openfileCommand(const QString& path, const QString& mimeType);

}  // namespace kavora::FilrEdorePaths
