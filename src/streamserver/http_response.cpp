/*
 * Builds an answer as one block of bytes in a growing buffer. http_response_init writes the status
 * line, http_response_add_header appends header lines, and http_response_finish adds the blank
 * line and the body and seals the answer. The complete flag enforces this order: nothing can be
 * appended after the finish, and the bytes can be read only then. The disconnect flag is separate
 * from the bytes and can be set at any time.
 */
#include "streamserver/http_response.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "streamserver/contract.h"

// The first length bytes of data are in use, with no terminator after them, and length never
// exceeds capacity.
struct http_response_s {
    int complete = 0;
    int disconnect = 0;
    std::unique_ptr<char[]> data;
    int capacity = 0;
    int length = 0;
};

namespace {

constexpr int kInitialCapacity = 4096;

// Appends, doubling the capacity until the bytes fit; running out of memory ends the process.
void addData(http_response_t* response, const char* bytes, int count) {
    // Checked by subtraction so that the sums below cannot overflow an int.
    STREAMSERVER_REQUIRE(count > 0 && response->length <= std::numeric_limits<int>::max() - count);
    if (response->length + count > response->capacity) {
        // Wider than int so that doubling cannot overflow before the check below. With 4000 bytes
        // held and 5000 to add, 4096 becomes 8192 and then 16384. The loop ends only because the
        // capacity starts above zero.
        long long capacity = response->capacity;
        while (capacity < response->length + count)
            capacity *= 2;
        STREAMSERVER_REQUIRE(capacity <= std::numeric_limits<int>::max());
        std::unique_ptr<char[]> grown(new (std::nothrow) char[static_cast<size_t>(capacity)]);
        if (!grown) {
            std::fputs("stream server: out of memory while writing an answer\n", stderr);
            std::abort();
        }
        // The old bytes must be copied before the move below releases their buffer.
        std::memcpy(grown.get(), response->data.get(), static_cast<size_t>(response->length));
        response->data = std::move(grown);
        response->capacity = static_cast<int>(capacity);
    }
    std::memcpy(response->data.get() + response->length, bytes, static_cast<size_t>(count));
    response->length += count;
}

void addText(http_response_t* response, const char* text) {
    const size_t length = std::strlen(text);
    // An empty text, such as an empty reason phrase or header value, is skipped because addData
    // requires at least one byte.
    if (length > 0) addData(response, text, static_cast<int>(length));
}

}  // namespace

http_response_t* http_response_init(const char* protocol, int code, const char* message) {
    STREAMSERVER_REQUIRE(protocol && message && code >= 100 && code <= 999);
    auto* response = new (std::nothrow) http_response_s;
    if (!response) return nullptr;
    // Memory failure here returns null to the caller, while a failure during later growth ends the
    // process.
    response->data.reset(new (std::nothrow) char[kInitialCapacity]);
    if (!response->data) {
        delete response;
        return nullptr;
    }
    response->capacity = kInitialCapacity;
    char status[8];
    // The range check on code keeps this at three digits, so " 200 " and its terminator need 6 of
    // the 8 bytes.
    std::snprintf(status, sizeof status, " %d ", code);
    addText(response, protocol);
    addText(response, status);
    addText(response, message);
    addText(response, "\r\n");
    return response;
}

void http_response_free(http_response_t* response) {
    delete response;
}

// Name and value are written as given, so neither may contain a line break.
void http_response_add_header(http_response_t* response, const char* name, const char* value) {
    STREAMSERVER_REQUIRE(response && name && value && !response->complete);
    addText(response, name);
    addText(response, ": ");
    addText(response, value);
    addText(response, "\r\n");
}

// Writes Content-Length itself when there is a body, so callers should not add that header too.
// Without a body only the blank line is written.
void http_response_finish(http_response_t* response, const char* body, int length) {
    STREAMSERVER_REQUIRE(response && !response->complete && length >= 0 && (body || length == 0));
    if (length > 0) {
        char count[16];
        std::snprintf(count, sizeof count, "%d", length);
        addText(response, "Content-Length");
        addText(response, ": ");
        addText(response, count);
        addText(response, "\r\n\r\n");
        addData(response, body, length);
    } else {
        addText(response, "\r\n");
    }
    response->complete = 1;
}

void http_response_set_disconnect(http_response_t* response, int disconnect) {
    STREAMSERVER_REQUIRE(response);
    response->disconnect = disconnect != 0;
}

int http_response_get_disconnect(const http_response_t* response) {
    STREAMSERVER_REQUIRE(response);
    return response->disconnect;
}

const char* http_response_get_data(const http_response_t* response, int* length) {
    STREAMSERVER_REQUIRE(response && length && response->complete);
    *length = response->length;
    // The response keeps ownership. The pointer stays valid until http_response_free, as a
    // finished answer no longer grows.
    return response->data.get();
}
