/*
 * Makes the nonces of HTTP Digest authentication and computes and checks the responses to them.
 * The check splits the client's header into its quoted parameters, compares realm, nonce and URI
 * with the server's values, then recomputes the response from the client's user name and the
 * server's password. Nothing is kept between calls, so the caller holds the nonce from its
 * creation until the check. Hex digests travel as 32 characters without a terminating NUL, which
 * is why their lengths are passed explicitly.
 */
#include "streamserver/digest.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "streamserver/md5.h"

namespace {

void md5Hex(const std::string& text, char hex[32]) {
    md5_ctx ctx;
    unsigned char digest[16];
    md5_start(&ctx);
    md5_feed(&ctx, text.data(), text.size());
    md5_finish(digest, &ctx);
    digest_to_hex(digest, hex);
}

void randomBytes(unsigned char* out, size_t length) {
    size_t filled = 0;
    // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop goes
    // on until the buffer is full.
    while (filled < length) {
        const ssize_t got = getrandom(out + filled, length - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            // A nonce that anyone could predict is worse than no server.
            std::perror("digest_new_nonce: getrandom");
            std::abort();
        }
        filled += size_t(got);
    }
}

std::string trimSpaces(const std::string& piece) {
    size_t begin = 0;
    size_t end = piece.size();
    while (begin < end && piece[begin] == ' ')
        ++begin;
    while (end > begin && piece[end - 1] == ' ')
        --end;
    return piece.substr(begin, end - begin);
}

// Collects the differences of all the bytes before deciding, so the running time does not tell how
// many leading characters matched.
bool sameText(const char* a, const char* b, size_t length) {
    unsigned char diff = 0;
    for (size_t i = 0; i < length; ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

}  // namespace

void digest_to_hex(const unsigned char digest[16], char hex[32]) {
    static const char kDigits[] = "0123456789abcdef";
    for (int i = 0; i < 16; ++i) {
        hex[2 * i] = kDigits[digest[i] >> 4];
        hex[2 * i + 1] = kDigits[digest[i] & 15];
    }
}

void digest_new_nonce(char* out, size_t size) {
    // With size 0 the expression size - 1 below would wrap to a huge length.
    if (size == 0) return;
    unsigned char bytes[16];
    randomBytes(bytes, sizeof bytes);
    char hex[32];
    digest_to_hex(bytes, hex);
    std::memset(out, 0, size);
    // The last byte stays zero from the memset: a size of 17 gives 16 digits and a NUL, 33 or more
    // gives all 32 digits.
    std::memcpy(out, hex, size - 1 < sizeof hex ? size - 1 : sizeof hex);
}

void digest_compute_response(const char* username, const char* realm, const char* password,
                             const char* nonce, const char* method, const char* uri,
                             char response[32]) {
    char ha1[32];
    char ha2[32];
    std::string secret = std::string(username) + ":" + realm + ":" + password;
    md5Hex(secret, ha1);
    // The joined text contains the password, so it is overwritten before its memory is freed. The
    // same goes for ha1, which can stand in for the password when a response is computed.
    explicit_bzero(secret.data(), secret.size());
    md5Hex(std::string(method) + ":" + uri, ha2);
    md5Hex(std::string(ha1, 32) + ":" + nonce + ":" + std::string(ha2, 32), response);
    explicit_bzero(ha1, sizeof ha1);
}

int digest_verify(const char* realm, const char* password, const char* nonce, const char* method,
                  const char* uri, const char* authorization) {
    if (!authorization) return 0;
    const std::string header(authorization);
    static const char kScheme[] = "Digest";
    if (header.compare(0, sizeof kScheme - 1, kScheme) != 0) return 0;

    struct Parameter {
        const char* prefix;
        std::string value;
        bool present;
    };
    Parameter params[] = {{"username=\"", {}, false},
                          {"realm=\"", {}, false},
                          {"nonce=\"", {}, false},
                          {"uri=\"", {}, false},
                          {"response=\"", {}, false}};
    size_t start = sizeof kScheme - 1;
    while (start <= header.size()) {
        size_t comma = header.find(',', start);
        if (comma == std::string::npos) comma = header.size();
        std::string piece = trimSpaces(header.substr(start, comma - start));
        // After the last piece this moves start past the end of the header, which ends the loop.
        start = comma + 1;
        // Unquoted parameters (an algorithm, a nonce count) and unterminated values are skipped.
        if (piece.empty() || piece.back() != '"') continue;
        // The prefixes include the opening quote, so with the closing one removed the rest is the
        // bare value. A parameter that occurs twice keeps its last value.
        piece.pop_back();
        for (auto& param : params) {
            const size_t length = std::strlen(param.prefix);
            if (piece.compare(0, length, param.prefix) == 0) {
                param.value = piece.substr(length);
                param.present = true;
                break;
            }
        }
    }
    for (const auto& param : params) {
        if (!param.present) return 0;
    }
    const std::string& theirResponse = params[4].value;
    // The indices follow the order of the params table, so a change there must be repeated here.
    if (params[1].value != realm || params[2].value != nonce || params[3].value != uri) return 0;
    // sameText reads 32 bytes of the value, so the length has to be settled first.
    if (theirResponse.size() != 32) return 0;
    char expected[32];
    digest_compute_response(params[0].value.c_str(), realm, password, nonce, method, uri, expected);
    return sameText(expected, theirResponse.data(), 32) ? 1 : 0;
}
