#include "streamserver/rsakey_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// A 4096-bit key's PEM text is about 3.3 kB.
constexpr off_t kMaxFileSize = 64 * 1024;

}  // namespace

int rsakey_read_pem_file(const char* path, char** text) {
    if (!path || !text) return RSAKEY_FILE_CANNOT_OPEN;
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return RSAKEY_FILE_CANNOT_OPEN;
    // The checks look at the file that was opened, so nothing can be swapped in between.
    struct stat info {};
    int result = 0;
    if (fstat(fd, &info) != 0) {
        result = RSAKEY_FILE_UNREADABLE;
    } else if (!S_ISREG(info.st_mode)) {
        result = RSAKEY_FILE_NOT_REGULAR;
    } else if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        result = RSAKEY_FILE_EXPOSED;
    } else if (info.st_size > kMaxFileSize) {
        result = RSAKEY_FILE_UNREADABLE;
    }
    if (result != 0) {
        close(fd);
        return result;
    }
    const size_t capacity = size_t(info.st_size) + 1;
    auto* buffer = static_cast<char*>(std::malloc(capacity));
    size_t length = 0;
    while (buffer && length < capacity - 1) {
        const ssize_t got = read(fd, buffer + length, capacity - 1 - length);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            result = RSAKEY_FILE_UNREADABLE;
            break;
        }
        if (got == 0) break;
        length += size_t(got);
    }
    close(fd);
    if (!buffer) return RSAKEY_FILE_UNREADABLE;
    if (result != 0) {
        explicit_bzero(buffer, length);
        std::free(buffer);
        return result;
    }
    buffer[length] = '\0';
    *text = buffer;
    return int(length);
}

void rsakey_free_pem_text(char* text) {
    if (!text) return;
    explicit_bzero(text, std::strlen(text));
    std::free(text);
}
