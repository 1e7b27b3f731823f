#pragma once
// One resumable download of one URL into one file, for a file the receiver offers. The body is
// appended to the file chunk by chunk as it arrives. Main thread only.
//
// What the answer's status means: 206 that starts where the file ends appends; 200 writes the
// file anew from its start; 416 with the file already whole completes; anything else fails and
// writes nothing. A file already at the path is taken as a part of this download only when our
// own record says it is one (an unrelated file there is written anew).
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QFile;
class QNetworkAccessManager;
class QNetworkReply;

namespace kavora {

struct DownloadError {
    int code = 0;  // kCancelled, or another value
    QString message;
    static constexpr int kCancelled = -999;
};

class KVSessionDownloader : public QObject {
public:
    using Begin = std::function<void(std::uint64_t totalLength)>;
    using Progress =
        std::function<void(std::uint32_t chunkLength, std::uint64_t oneSecondDownloadLength,
                           std::uint64_t downloadedLength)>;
    using Completion = std::function<void(const std::optional<DownloadError>& error)>;

    // A new downloader, not started. cacheFolder: where the length cache and the record of
    // partial downloads live (the user's cache folder when empty).
    static std::unique_ptr<KVSessionDownloader> downloadWithURLString(
        const QString& urlString, const QString& contentPath, Begin begin, Progress progress,
        Completion completion, const QString& cacheFolder = {});
    KVSessionDownloader(QString urlString, QString contentPath, Begin begin, Progress progress,
                        Completion completion, QString cacheFolder);
    ~KVSessionDownloader() override;

    void setCompletion(Completion completion) { completion_ = std::move(completion); }

    void start();
    void suspend();
    // Ends the download; the completion then reports kCancelled.
    void cancel();

    // The length cache's file for a URL: the lower-case hexadecimal MD5 of the URL text.
    static QString lengthCachePath(const QString& cacheFolder, const QString& urlString);

private:
    void onHeaders();
    void onChunk();
    void onFinished();
    void finish(const std::optional<DownloadError>& error);
    std::optional<DownloadError> acceptAnswer();
    std::uint64_t cachedLength() const;
    void writeLengthCache(std::uint64_t length) const;
    bool recordedAsPartial() const;
    void recordPartial(bool partial) const;

    QString urlString_;
    QString contentPath_;
    Begin begin_;
    Progress progress_;
    Completion completion_;
    QString cacheFolder_;

    std::unique_ptr<QNetworkAccessManager> session_;
    QNetworkReply* task_ = nullptr;  // owned by session_, deleted on finishing
    std::unique_ptr<QFile> stream_;
    bool accepted_ = false;
    bool alreadyComplete_ = false;
    bool finished_ = false;

    std::uint64_t contentLength_ = 0;
    std::uint64_t downloadedLength_ = 0;
    std::uint64_t requestedFrom_ = 0;
    double lastTimeInterval_ = 0;
    std::uint64_t tempOneSecondDownloadLength_ = 0;
    std::uint64_t oneSecondDownloadLength_ = 0;
};

}  // namespace kavora
