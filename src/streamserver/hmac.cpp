/*
 * Computes keyed digests by hashing the text behind an inner key pad, then hashing that result
 * behind an outer one. One template holds the procedure, and the two adapters supply the hash
 * functions and the digest size, so both public functions merely choose an adapter. The caller's
 * buffer must hold 16 bytes for MD5 and 20 for SHA-1.
 */
#include "streamserver/hmac.h"

#include <cstring>

#include "streamserver/md5.h"
#include "streamserver/sha1.h"

namespace {

// Both hashes run through one template; each adapter gives its context, start, feed and finish.
struct Md5 {
    static constexpr size_t kSize = 16;
    md5_ctx ctx;
    void start() { md5_start(&ctx); }
    void feed(const void* data, size_t length) { md5_feed(&ctx, data, length); }
    void finish(unsigned char* out) { md5_finish(out, &ctx); }
};

struct Sha1 {
    static constexpr size_t kSize = 20;
    sha1_ctx ctx;
    void start() { sha1_start(&ctx); }
    void feed(const void* data, size_t length) { sha1_feed(&ctx, data, length); }
    void finish(unsigned char* out) { sha1_finish(out, &ctx); }
};

template <typename Hash>
void hmac(const unsigned char* text, size_t textLength, const unsigned char* key, size_t keyLength,
          unsigned char* digest) {
    unsigned char hashedKey[Hash::kSize];
    Hash hash;
    // A key of exactly 64 bytes is used as it is. A longer one is replaced by its digest, and key
    // then points into hashedKey, which must stay intact until the pads are filled.
    if (keyLength > 64) {
        hash.start();
        hash.feed(key, keyLength);
        hash.finish(hashedKey);
        key = hashedKey;
        keyLength = Hash::kSize;
    }
    unsigned char inner[64] = {};
    unsigned char outer[64] = {};
    // An empty key may come with a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (keyLength > 0) {
        std::memcpy(inner, key, keyLength);
        std::memcpy(outer, key, keyLength);
    }
    for (int i = 0; i < 64; ++i) {
        inner[i] ^= 0x36;
        outer[i] ^= 0x5C;
    }
    unsigned char innerDigest[Hash::kSize];
    hash.start();
    hash.feed(inner, 64);
    hash.feed(text, textLength);
    hash.finish(innerDigest);
    // The same context serves both passes, so it has to be started afresh here.
    hash.start();
    hash.feed(outer, 64);
    hash.feed(innerDigest, Hash::kSize);
    hash.finish(digest);
    // The pads hold the key.
    explicit_bzero(inner, sizeof inner);
    explicit_bzero(outer, sizeof outer);
    explicit_bzero(hashedKey, sizeof hashedKey);
}

}  // namespace

void hmac_md5(const unsigned char* text, size_t textLength, const unsigned char* key,
              size_t keyLength, unsigned char digest[16]) {
    hmac<Md5>(text, textLength, key, keyLength, digest);
}

void hmac_sha1(const unsigned char* text, size_t textLength, const unsigned char* key,
               size_t keyLength, unsigned char digest[20]) {
    hmac<Sha1>(text, textLength, key, keyLength, digest);
}
