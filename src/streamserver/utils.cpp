/*
 * Cuts, searches and formats NUL-terminated text and loads whole files into memory. The functions
 * keep no state between calls; failure comes back as a null pointer or a negative number. The URL
 * search lower-cases a copy and hands it to the last-match search, which steps through the
 * first-match search.
 */
#include "streamserver/utils.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Writes into the text, so it must be modifiable. Repeated calls on "a,,b" with "," give "a", an
// empty text, "b" and then null, which can end a loop.
char* utils_split_at(char** cursor, const char* delimiter) {
    if (!cursor || !*cursor) return nullptr;
    char* text = *cursor;
    char* found = std::strstr(text, delimiter);
    if (found) {
        *found = '\0';
        *cursor = found + std::strlen(delimiter);
    } else {
        *cursor = nullptr;
    }
    return text;
}

int utils_load_file(char** out, const char* path) {
    FILE* file = std::fopen(path, "rb");
    if (!file) return -1;
    struct stat info {};
    // The upper limit keeps size + 1 and the returned length within an int.
    if (fstat(fileno(file), &info) != 0 || info.st_size < 0 || info.st_size >= 0x7fffffff) {
        std::fclose(file);
        return -1;
    }
    const size_t size = static_cast<size_t>(info.st_size);
    char* buffer = static_cast<char*>(std::malloc(size + 1));
    if (!buffer) {
        std::fclose(file);
        return -2;
    }
    const size_t read = std::fread(buffer, 1, size, file);
    std::fclose(file);
    if (read != size) {
        std::free(buffer);
        return -3;
    }
    buffer[size] = '\0';
    *out = buffer;
    return static_cast<int>(size);
}

int utils_hwaddr_plain_hex(char* buffer, int size, const unsigned char* bytes, int count) {
    if (!buffer || count < 0 || size < 2 * count + 1) return -1;
    static const char kDigits[] = "0123456789ABCDEF";
    for (int i = 0; i < count; ++i) {
        buffer[2 * i] = kDigits[bytes[i] >> 4];
        buffer[2 * i + 1] = kDigits[bytes[i] & 0x0f];
    }
    buffer[2 * count] = '\0';
    return 2 * count + 1;
}

int utils_hwaddr_colon_hex(char* buffer, int size, const unsigned char* bytes, int count) {
    // Two digits a byte, count - 1 colons and the terminator make 3 * count, so six bytes need 18.
    // For a count of 0 the last check still keeps room for the terminator.
    if (!buffer || count < 0 || size < 3 * count || size < 1) return -1;
    static const char kDigits[] = "0123456789abcdef";
    int length = 0;
    for (int i = 0; i < count; ++i) {
        if (i > 0) buffer[length++] = ':';
        buffer[length++] = kDigits[bytes[i] >> 4];
        buffer[length++] = kDigits[bytes[i] & 0x0f];
    }
    buffer[length] = '\0';
    return length + 1;
}

int string_find_from(const char* text, const char* pattern, int start) {
    if (!text || !pattern) return -1;
    if (start < 0) start = 0;
    const size_t textLength = std::strlen(text);
    const size_t patternLength = std::strlen(pattern);
    // Keeps text + start from pointing past the terminator; a start equal to the length is
    // allowed.
    if (textLength < patternLength || textLength < static_cast<size_t>(start)) return -1;
    const char* found = std::strstr(text + start, pattern);
    return found ? static_cast<int>(found - text) : -1;
}

int string_find_last(const char* text, const char* pattern) {
    if (!text || !pattern) return -1;
    int last = -1;
    // Stepping by one character also finds overlapping matches: "aa" in "aaa" gives 0, then 1.
    for (int at = string_find_from(text, pattern, 0); at >= 0;
         at = string_find_from(text, pattern, at + 1))
        last = at;
    return last;
}

int rtsp_url_position(const char* url) {
    if (!url) return -1;
    char copy[1024];
    size_t length = 0;
    // Lower-casing moves nothing, so a position in the copy holds for url too.
    for (; url[length] && length < sizeof copy - 1; ++length)
        copy[length] = static_cast<char>(std::tolower(static_cast<unsigned char>(url[length])));
    copy[length] = '\0';
    return string_find_last(copy, "rtsp://");
}
