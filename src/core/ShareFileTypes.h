#pragma once
// The file types that may be shared with a receiver, and their MIME types.
#include <QHash>
#include <QString>
#include <QStringList>

namespace kavora::KavoraGlobal {

// 114 extensions without dots, in the file picker's order; "m3u", "ppt", "pptx" and "mp3" twice.
QStringList getSupportedShareFileTypes();
// The 110 distinct extensions, each with its leading dot in lower case, to a MIME type.
QHash<QString, QString> getAllMimeType();
// The MIME type of the text from the last "." of a file's path or address to its end, looked up
// as it stands (".PDF" has no entry); "*/*" when it has none.
QString mimeTypeForSharedFile(const QString& pathOrAddress);

}  // namespace kavora::KavoraGlobal
