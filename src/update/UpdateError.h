#pragma once
// The errors of the updater's file, unpacking and download steps: a domain, a code, a text for
// the log and, where one caused it, the error underneath. Returned, never thrown.
#include <QString>
#include <memory>

namespace kavora {

struct UpdateError {
    // "Kavora" for the updater's own codes; "file" for missing, unreadable, badly named or
    // existing items (codes 4, 257, 258, 516); "posix" with the errno value.
    QString domain;
    int code = 0;
    QString description;
    std::shared_ptr<const UpdateError> underlying;

    QString text() const {
        QString out = QStringLiteral("%1 %2 \"%3\"").arg(domain).arg(code).arg(description);
        if (underlying) out += QStringLiteral(" (") + underlying->text() + QStringLiteral(")");
        return out;
    }
};

inline constexpr char kKavoraErrorDomain[] = "Kavora";
inline constexpr char kFileErrorDomain[] = "file";
inline constexpr char kPosixErrorDomain[] = "posix";

// Codes of the updater's own domain.
inline constexpr int kExtractionFailedError = 3000;
inline constexpr int kAuthorizationError = 4001;
inline constexpr int kInstallerError = 4005;
inline constexpr int kAuthorizationCancelledError = 4007;
// Codes of the file domain.
inline constexpr int kFileNoSuchFileError = 4;
inline constexpr int kFileReadNoPermissionError = 257;
inline constexpr int kFileInvalidFileNameError = 258;
inline constexpr int kFileWriteFileExistsError = 516;

inline UpdateError makeUpdateError(const char* domain, int code, const QString& description,
                                   std::shared_ptr<const UpdateError> underlying = nullptr) {
    return UpdateError{QString::fromLatin1(domain), code, description, std::move(underlying)};
}

}  // namespace kavora
