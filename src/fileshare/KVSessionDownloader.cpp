/*
 * Downloads one http or https address into a file and continues a partial file left by an earlier
 * attempt. start() sends the request, onHeaders() has acceptAnswer() judge the status and open the
 * file, onChunk() writes, and onFinished() checks that all has arrived. Each ending, good or bad,
 * goes through finish(), which reports it once; destruction alone reports nothing. Two kinds of
 * property lists in the cache folder outlive the object: the length per address, and the record of
 * which files are partial.
 */
#include "fileshare/KVSessionDownloader.h"

#include <plist/plist.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

#include "core/Logger.h"
#include "core/TextHelpers.h"

namespace kavora {
namespace {

constexpr char kPartialRecordName[] = "KavoraPartialDownloads.plist";

// A property list file's dictionary, or an empty one.
plist_t readDictionary(const QString& path) {
    // The caller owns the result and frees it with plist_free. A file that is absent, unreadable
    // or no dictionary gives a new empty one, so callers need no null check.
    QFile file(path);
    plist_t dict = nullptr;
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray xml = file.read(1 << 20);
        plist_from_xml(xml.constData(), static_cast<uint32_t>(xml.size()), &dict);
    }
    if (dict && plist_get_node_type(dict) != PLIST_DICT) {
        plist_free(dict);
        dict = nullptr;
    }
    return dict ? dict : plist_new_dict();
}

bool writeDictionary(const QString& path, plist_t dict) {
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(dict, &xml, &length);
    if (!xml) return false;
    // QSaveFile replaces the old file only on commit(), so a failed write leaves the earlier
    // contents in place.
    QSaveFile file(path);
    bool ok = file.open(QIODevice::WriteOnly) && file.write(xml, length) == qint64(length);
    ok = ok && file.commit();
    plist_to_xml_free(xml);
    return ok;
}

std::optional<QString> stringItem(plist_t dict, const QString& key) {
    plist_t node = plist_dict_get_item(dict, key.toUtf8().constData());
    if (!node || plist_get_node_type(node) != PLIST_STRING) return std::nullopt;
    uint64_t length = 0;
    const char* text = plist_get_string_ptr(node, &length);
    // The text belongs to the node; the copy made here stays valid after the caller frees the
    // dictionary.
    return QString::fromUtf8(text, static_cast<qsizetype>(length));
}

double now() {
    return QDateTime::currentMSecsSinceEpoch() / 1000.0;
}

// "bytes first-last/total" of a Content-Range field.
std::optional<std::pair<std::uint64_t, std::uint64_t>> contentRange(const QByteArray& field) {
    static const QRegularExpression pattern(QStringLiteral(R"(^bytes\s+(\d+)-(\d+)/(\d+)$)"));
    const QRegularExpressionMatch m = pattern.match(QString::fromLatin1(field).trimmed());
    if (!m.hasMatch()) return std::nullopt;
    // Gives the first byte and the total, leaving out the last: "bytes 500-999/1000" gives 500 and
    // 1000. An unknown total ("*") does not match and is none.
    return std::pair{m.captured(1).toULongLong(), m.captured(3).toULongLong()};
}

DownloadError failure(const QString& message) {
    // Failures other than cancellation share this code and differ in their message.
    return DownloadError{-1, message};
}

}  // namespace

std::unique_ptr<KVSessionDownloader> KVSessionDownloader::downloadWithURLString(
    const QString& urlString, const QString& contentPath, Begin begin, Progress progress,
    Completion completion, const QString& cacheFolder) {
    return std::make_unique<KVSessionDownloader>(urlString, contentPath, std::move(begin),
                                                 std::move(progress), std::move(completion),
                                                 cacheFolder);
}

KVSessionDownloader::KVSessionDownloader(QString urlString, QString contentPath, Begin begin,
                                         Progress progress, Completion completion,
                                         QString cacheFolder)
    : urlString_(std::move(urlString)),
      contentPath_(std::move(contentPath)),
      begin_(std::move(begin)),
      progress_(std::move(progress)),
      completion_(std::move(completion)),
      cacheFolder_(cacheFolder.isEmpty()
                       ? QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
                       : std::move(cacheFolder)) {}

KVSessionDownloader::~KVSessionDownloader() {
    if (task_) {
        // abort() emits finished at once, which would run onFinished() on an object being
        // destroyed. The partial record stays, so a later downloader can continue the file.
        task_->disconnect(this);
        task_->abort();
    }
}

QString KVSessionDownloader::lengthCachePath(const QString& cacheFolder, const QString& urlString) {
    // One file per address; the address itself holds slashes and cannot be a file name.
    return QDir(cacheFolder).filePath(md5String(urlString));
}

void KVSessionDownloader::start() {
    // A second call resumes a suspended download by lifting the read limit. After the end it does
    // nothing, so another attempt needs a new object.
    if (task_ || finished_) {
        if (task_) task_->setReadBufferSize(0);
        return;
    }
    // StrictMode turns down a malformed address instead of repairing it. The completion then runs
    // before start() returns.
    const QUrl url(urlString_, QUrl::StrictMode);
    if (!url.isValid() ||
        (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
        finish(failure(QStringLiteral("only http and https addresses are downloaded")));
        return;
    }
    const QFileInfo existing(contentPath_);
    // An existing file is continued only if the record says it is a partial download of this same
    // address; otherwise the download begins at 0 and overwrites it.
    downloadedLength_ =
        existing.isFile() && recordedAsPartial() ? static_cast<std::uint64_t>(existing.size()) : 0;
    requestedFrom_ = downloadedLength_;

    QNetworkRequest request(url);
    // With 300 bytes on disk this asks "bytes=300-". It is sent for 0 as well, and acceptAnswer()
    // handles both a 206 and a 200 in reply.
    request.setRawHeader("Range", "bytes=" + QByteArray::number(qulonglong(requestedFrom_)) + "-");
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    session_ = std::make_unique<QNetworkAccessManager>();
    session_->setProxy(QNetworkProxy::NoProxy);
    task_ = session_->get(request);
    connect(task_, &QNetworkReply::metaDataChanged, this, &KVSessionDownloader::onHeaders);
    connect(task_, &QNetworkReply::readyRead, this, &KVSessionDownloader::onChunk);
    connect(task_, &QNetworkReply::finished, this, &KVSessionDownloader::onFinished);
}

void KVSessionDownloader::suspend() {
    // Stop reading: the peer is held back by the socket's full buffer.
    if (task_) task_->setReadBufferSize(1);
}

void KVSessionDownloader::cancel() {
    if (finished_) return;
    if (task_) {
        // Disconnected first, so that the error abort() raises does not reach onFinished() and the
        // completion sees kCancelled. File and record are kept for a later attempt.
        task_->disconnect(this);
        task_->abort();
    }
    finish(DownloadError{DownloadError::kCancelled, QStringLiteral("cancelled")});
}

std::optional<DownloadError> KVSessionDownloader::acceptAnswer() {
    const int status = task_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const auto range = contentRange(task_->rawHeader("Content-Range"));
    QIODevice::OpenMode mode = QIODevice::WriteOnly;
    if (status == 206) {
        // The bytes are appended as they come, so an answer starting anywhere but at the requested
        // offset would corrupt the file.
        if (!range || range->first != requestedFrom_) {
            return failure(QStringLiteral("the answer's range does not continue the file"));
        }
        contentLength_ = range->second;
        mode |= requestedFrom_ > 0 ? QIODevice::Append : QIODevice::Truncate;
    } else if (status == 200) {
        // A 200 carries the whole file from its start, so the bytes kept earlier no longer count
        // and the file is truncated.
        downloadedLength_ = 0;
        const QVariant length = task_->header(QNetworkRequest::ContentLengthHeader);
        // An answer without a length falls back on the one remembered for this address; 0 means
        // unknown.
        contentLength_ = length.isValid() ? length.toULongLong() : cachedLength();
        mode |= QIODevice::Truncate;
    } else if (status == 416) {
        static const QRegularExpression whole(QStringLiteral(R"(^bytes\s+\*/(\d+)$)"));
        const QRegularExpressionMatch m =
            whole.match(QString::fromLatin1(task_->rawHeader("Content-Range")).trimmed());
        if (requestedFrom_ == 0 || !m.hasMatch() || m.captured(1).toULongLong() != requestedFrom_) {
            return failure(QStringLiteral("the server cannot send the file (416)"));
        }
        contentLength_ = requestedFrom_;
        alreadyComplete_ = true;
        // Returns before a stream is opened, so stream_ stays null and onChunk() must not write.
        return std::nullopt;
    } else {
        return failure(QStringLiteral("the server answered %1").arg(status));
    }
    if (cachedLength() == 0 && contentLength_ > 0) writeLengthCache(contentLength_);
    stream_ = std::make_unique<QFile>(contentPath_);
    if (!stream_->open(mode)) return failure(stream_->errorString());
    // Recorded before the first byte is written, so that a download broken off at any later point
    // can be continued.
    recordPartial(true);
    return std::nullopt;
}

void KVSessionDownloader::onHeaders() {
    if (accepted_ || finished_ || !task_) return;
    // Without a status there is no HTTP answer yet; if none comes, onFinished() reports the error.
    if (!task_->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) return;
    if (const std::optional<DownloadError> error = acceptAnswer()) {
        task_->disconnect(this);
        task_->abort();
        finish(error);
        return;
    }
    accepted_ = true;
    if (begin_) begin_(contentLength_);
}

void KVSessionDownloader::onChunk() {
    if (!accepted_) onHeaders();
    // Checked again because onHeaders() may have refused the answer, or begin_ may have cancelled.
    if (!accepted_ || finished_ || !task_) return;
    const QByteArray chunk = task_->readAll();
    // The body of a 416 is no part of the file; it is read and dropped.
    if (chunk.isEmpty() || alreadyComplete_) return;
    if (stream_->write(chunk) != chunk.size()) {
        // The message is taken before finish(), which closes and releases the stream.
        const DownloadError error = failure(stream_->errorString());
        task_->disconnect(this);
        task_->abort();
        finish(error);
        return;
    }
    downloadedLength_ += static_cast<std::uint64_t>(chunk.size());
    tempOneSecondDownloadLength_ += static_cast<std::uint64_t>(chunk.size());
    const double time = now();
    if (progress_) {
        // The speed passed on is that of the last closed interval, not of the one still being
        // counted. The callback may cancel, which clears stream_ and task_, so only counters are
        // used after it.
        progress_(static_cast<std::uint32_t>(chunk.size()), oneSecondDownloadLength_,
                  downloadedLength_);
    }
    // An interval closes with the first chunk that comes more than a second after the last
    // closing, so its sum can cover a longer time.
    if (time - lastTimeInterval_ > 1.0) {
        oneSecondDownloadLength_ = tempOneSecondDownloadLength_;
        tempOneSecondDownloadLength_ = 0;
        lastTimeInterval_ = time;
    }
}

void KVSessionDownloader::onFinished() {
    if (finished_ || !task_) return;
    // Takes in bytes still held by the reply, and the headers if they were not handled yet. This
    // can itself end the download, hence the check after it.
    onChunk();
    if (finished_) return;
    // Must precede the error check, because Qt reports a 416 as an error even when it means the
    // file is complete.
    if (alreadyComplete_) {
        recordPartial(false);
        finish(std::nullopt);
        return;
    }
    if (task_->error() != QNetworkReply::NoError) {
        finish(failure(task_->errorString()));
        return;
    }
    if (!accepted_) {
        finish(failure(QStringLiteral("no answer")));
        return;
    }
    // A length of 0 is unknown and cannot be checked. With 700 of 1000 bytes this fails but keeps
    // the record, so a later downloader asks from 700.
    if (contentLength_ > 0 && downloadedLength_ < contentLength_) {
        finish(failure(QStringLiteral("the answer ended before the file")));
        return;
    }
    // Removed before the completion runs, so that a new download to this path started there does
    // not take the file for a partial one.
    recordPartial(false);
    finish(std::nullopt);
}

void KVSessionDownloader::finish(const std::optional<DownloadError>& error) {
    if (finished_) return;
    // Set first, so that a cancel() or start() from within the completion does nothing.
    finished_ = true;
    if (stream_) {
        // Closing writes out buffered bytes, so the completion finds the file's full contents on
        // disk.
        stream_->close();
        stream_.reset();
    }
    if (task_) {
        // Often called from one of the reply's own signals, so the reply must not be deleted right
        // here.
        task_->deleteLater();
        task_ = nullptr;
    }
    if (completion_) completion_(error);
}

std::uint64_t KVSessionDownloader::cachedLength() const {
    plist_t dict = readDictionary(lengthCachePath(cacheFolder_, urlString_));
    uint64_t value = 0;
    // The address is also the key inside the file, so a file made for another address gives 0, the
    // same as no record.
    plist_t node = plist_dict_get_item(dict, urlString_.toUtf8().constData());
    if (node && plist_get_node_type(node) == PLIST_UINT) plist_get_uint_val(node, &value);
    plist_free(dict);
    return value;
}

void KVSessionDownloader::writeLengthCache(std::uint64_t length) const {
    QDir().mkpath(cacheFolder_);
    plist_t dict = plist_new_dict();
    // The dictionary takes ownership of the new node, so freeing the dictionary frees both.
    plist_dict_set_item(dict, urlString_.toUtf8().constData(), plist_new_uint(length));
    if (!writeDictionary(lengthCachePath(cacheFolder_, urlString_), dict)) {
        KVLogWarn("the length of a download could not be kept");
    }
    plist_free(dict);
}

bool KVSessionDownloader::recordedAsPartial() const {
    plist_t dict = readDictionary(QDir(cacheFolder_).filePath(QLatin1String(kPartialRecordName)));
    // The key is the absolute path, as in recordPartial(), so a relative contentPath_ finds its
    // entry.
    const std::optional<QString> url = stringItem(dict, QFileInfo(contentPath_).absoluteFilePath());
    plist_free(dict);
    return url && *url == urlString_;
}

void KVSessionDownloader::recordPartial(bool partial) const {
    QDir().mkpath(cacheFolder_);
    const QString path = QDir(cacheFolder_).filePath(QLatin1String(kPartialRecordName));
    // Downloads with the same cache folder share this list, so it is read, changed in one entry
    // and written back to keep the others' entries.
    plist_t dict = readDictionary(path);
    const QByteArray key = QFileInfo(contentPath_).absoluteFilePath().toUtf8();
    if (partial) {
        plist_dict_set_item(dict, key.constData(),
                            plist_new_string(urlString_.toUtf8().constData()));
    } else {
        plist_dict_remove_item(dict, key.constData());
    }
    writeDictionary(path, dict);
    plist_free(dict);
}

}  // namespace kavora
