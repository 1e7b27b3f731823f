#pragma once
// How the file server answers one request: the request check (only the shared file), the
// method, and the byte range. Independent of the HTTP library so that the rules can be read in
// one place; called on the server's threads.
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kavora {

struct FilrEdoreRequest {
    std::string method;
    std::string target;                // as sent, still percent-encoded
    std::optional<std::string> range;  // the "Range" field, when sent
};

struct FilrEdoreAnswer {
    int status = 400;
    std::vector<std::pair<std::string, std::string>> headers;  // besides Content-Length
    // The part of the file to send (status 200 and 206).
    QString file;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    std::string contentType;
};

// One byte range of a file of the given size, as the "Range" field asks: an end past the file is
// cut to its last byte, "-n" is the last n bytes; several ranges or a field that is no byte range
// are none (the whole file). unsatisfiable: the range starts past the end (416).
struct ByteRange {
    std::uint64_t first = 0;
    std::uint64_t length = 0;
    bool unsatisfiable = false;
};
std::optional<ByteRange> byteRangeOf(const std::string& field, std::uint64_t size);

class FilrEdoreConnection {
public:
    explicit FilrEdoreConnection(QString documentRoot) : documentRoot_(std::move(documentRoot)) {}

    // The file a request URI names (the path mapping, folders allowed), or none.
    std::optional<QString> filePathForURI(const QString& uri) const;
    // The answer to a request while sharedFilePath is the announced path of the shared file.
    FilrEdoreAnswer answer(const FilrEdoreRequest& request, const QString& sharedFilePath) const;

private:
    QString documentRoot_;
};

// "Date" in the form HTTP asks (IMF-fixdate).
std::string httpDate();

}  // namespace kavora
