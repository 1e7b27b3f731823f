#include "streamserver/rsakey.h"

#include <cstdlib>
#include <cstring>

#include "streamserver/contract.h"
#include "streamserver/pem_key.h"
#include "streamserver/sha1.h"

namespace {

constexpr int kMaxComponent = 512;
constexpr int kHashLength = 20;
constexpr int kWorkSize = 512;

bool isZero(const unsigned char* bytes, int length) {
    for (int i = 0; i < length; ++i) {
        if (bytes[i] != 0) return false;
    }
    return true;
}

bignum* pinned(bignum_ctx* ctx, const unsigned char* bytes, int length) {
    bignum* v = bignum_from_bytes(ctx, bytes, size_t(length));
    bignum_pin(v);
    return v;
}

void unpinAndRelease(bignum_ctx* ctx, bignum* v) {
    if (!v) return;
    bignum_unpin(v);
    bignum_release(ctx, v);
}

bignum* privateOp(rsakey* key, bignum* x) {
    if (key->use_crt) {
        return bignum_crt_exp(key->ctx, x, key->dP, key->dQ, key->p, key->q, key->qInv);
    }
    key->ctx->current = 0;
    return bignum_mod_exp(key->ctx, x, key->d);
}

// All-ones when a == b, else zero, without a branch on either.
unsigned equalMask(unsigned a, unsigned b) {
    return 0u - (((a ^ b) - 1u) >> 31 & 1u);
}

}  // namespace

rsakey* rsakey_new(const unsigned char* modulus, int modLength, const unsigned char* pubExp,
                   int pubExpLength, const unsigned char* privExp, int privExpLength,
                   const unsigned char* p, int pLength, const unsigned char* q, int qLength,
                   const unsigned char* dP, int dPLength, const unsigned char* dQ, int dQLength,
                   const unsigned char* qInv, int qInvLength) {
    if (!modulus || !pubExp || !privExp) return nullptr;
    const bool crt = p && q && dP && dQ && qInv;
    for (int length : {modLength, pubExpLength, privExpLength}) {
        if (length < 0 || length > kMaxComponent) return nullptr;
    }
    if (crt) {
        for (int length : {pLength, qLength, dPLength, dQLength, qInvLength}) {
            if (length < 0 || length > kMaxComponent) return nullptr;
        }
        // A zero prime would be a division by zero in its reduction constants.
        if (isZero(p, pLength) || isZero(q, qLength)) return nullptr;
    }
    int leading = 0;
    while (leading < modLength && modulus[leading] == 0)
        ++leading;
    if (leading == modLength) return nullptr;

    auto* key = new rsakey{};
    key->codec = b64_codec_new(nullptr, false, false);
    key->ctx = bignum_ctx_new();
    key->keylen = modLength - leading;
    bignum_ctx* ctx = key->ctx;
    if (crt) {
        key->dP = pinned(ctx, dP, dPLength);
        key->dQ = pinned(ctx, dQ, dQLength);
        key->qInv = pinned(ctx, qInv, qInvLength);
        key->p = bignum_from_bytes(ctx, p, size_t(pLength));
        bignum_set_modulus(ctx, key->p, 1);
        key->q = bignum_from_bytes(ctx, q, size_t(qLength));
        bignum_set_modulus(ctx, key->q, 2);
        key->use_crt = 1;
    }
    key->n = bignum_from_bytes(ctx, modulus, size_t(modLength));
    bignum_set_modulus(ctx, key->n, 0);
    key->e = pinned(ctx, pubExp, pubExpLength);
    key->d = pinned(ctx, privExp, privExpLength);
    return key;
}

rsakey* rsakey_new_from_pem(const char* pem) {
    pem_key* reader = pem_key_parse(pem);
    if (!reader) return nullptr;
    // modulus, public exponent, private exponent, prime 1, prime 2, exponent 1, exponent 2,
    // coefficient: the order of the RSAPrivateKey.
    unsigned char* values[8] = {};
    int lengths[8] = {};
    for (int i = 0; i < 8; ++i) {
        lengths[i] = pem_key_read_integer(reader, &values[i]);
        if (lengths[i] < 0) {
            values[i] = nullptr;
            break;
        }
    }
    rsakey* key = nullptr;
    if (values[0] && values[1] && values[2]) {
        key = rsakey_new(values[0], lengths[0], values[1], lengths[1], values[2], lengths[2],
                         values[3], lengths[3], values[4], lengths[4], values[5], lengths[5],
                         values[6], lengths[6], values[7], lengths[7]);
    }
    for (int i = 0; i < 8; ++i) {
        if (!values[i]) continue;
        explicit_bzero(values[i], size_t(lengths[i]));
        std::free(values[i]);
    }
    pem_key_free(reader);
    return key;
}

void rsakey_free(rsakey* key) {
    if (!key) return;
    bignum_ctx* ctx = key->ctx;
    bignum_clear_modulus(ctx, 0);
    if (key->use_crt) {
        bignum_clear_modulus(ctx, 1);
        bignum_clear_modulus(ctx, 2);
    }
    for (bignum* v : {key->e, key->d, key->dP, key->dQ, key->qInv})
        unpinAndRelease(ctx, v);
    bignum_ctx_free(ctx);
    b64_codec_free(key->codec);
    delete key;
}

int rsakey_sign(rsakey* key, char* out, size_t outSize, const char* challenge,
                const unsigned char* address, int addressLength, const unsigned char* hwaddr,
                int hwaddrLength) {
    STREAMSERVER_REQUIRE(key);
    const int k = key->keylen;
    if (!out || outSize < b64_encoded_size(key->codec, size_t(k))) {
        return RSAKEY_SIGN_BUFFER_SMALL;
    }
    unsigned char* decoded = nullptr;
    const int challengeLength =
        challenge ? b64_decode(key->codec, &decoded, challenge, std::strlen(challenge)) : -1;
    if (challengeLength < 0) return RSAKEY_SIGN_BAD_BASE64;
    const int dataLength = challengeLength + addressLength + hwaddrLength;
    // At least 32 bytes are signed; the block must still hold 0x00 0x01, eight 0xFF and 0x00.
    const int signedLength = dataLength > 32 ? dataLength : 32;
    if (dataLength > k - 11 || signedLength > k - 11) {
        std::free(decoded);
        return RSAKEY_SIGN_TOO_LONG;
    }
    unsigned char block[kWorkSize] = {};
    block[1] = 0x01;
    std::memset(block + 2, 0xFF, size_t(k - signedLength - 3));
    unsigned char* data = block + k - signedLength;
    std::memcpy(data, decoded, size_t(challengeLength));
    if (addressLength > 0) std::memcpy(data + challengeLength, address, size_t(addressLength));
    if (hwaddrLength > 0) {
        std::memcpy(data + challengeLength + addressLength, hwaddr, size_t(hwaddrLength));
    }
    std::free(decoded);

    bignum* x = bignum_from_bytes(key->ctx, block, size_t(k));
    bignum_to_bytes(key->ctx, privateOp(key, x), block, size_t(k));
    b64_encode(key->codec, out, block, size_t(k));
    return 0;
}

int rsakey_mask_gen(unsigned char* mask, int length, const unsigned char* seed, int seedLength) {
    if (length > 500) return -1;
    if (length <= 0) return length;
    int produced = 0;
    for (uint32_t counter = 0; produced < length; ++counter) {
        const unsigned char counterBytes[4] = {
            static_cast<unsigned char>(counter >> 24), static_cast<unsigned char>(counter >> 16),
            static_cast<unsigned char>(counter >> 8), static_cast<unsigned char>(counter)};
        sha1_ctx ctx;
        unsigned char digest[kHashLength];
        sha1_start(&ctx);
        sha1_feed(&ctx, seed, size_t(seedLength));
        sha1_feed(&ctx, counterBytes, 4);
        sha1_finish(digest, &ctx);
        const int take = length - produced < kHashLength ? length - produced : kHashLength;
        std::memcpy(mask + produced, digest, size_t(take));
        produced += take;
    }
    return length;
}

int rsakey_decrypt(rsakey* key, unsigned char* out, int outSize, const char* base64) {
    STREAMSERVER_REQUIRE(key);
    if (!out || !base64) return RSAKEY_DECRYPT_NO_INPUT;
    const int k = key->keylen;
    unsigned char* cipher = nullptr;
    const int cipherLength = b64_decode(key->codec, &cipher, base64, std::strlen(base64));
    if (cipherLength < 0) return RSAKEY_DECRYPT_BAD_BASE64;
    if (cipherLength > k) {
        std::free(cipher);
        return RSAKEY_DECRYPT_BAD_BASE64;
    }
    // Seed and label hash take 20 bytes each, the separator one.
    if (k < 2 * kHashLength + 2) {
        std::free(cipher);
        return RSAKEY_DECRYPT_BAD_BLOCK;
    }
    unsigned char em[kWorkSize] = {};
    std::memcpy(em + k - cipherLength, cipher, size_t(cipherLength));
    std::free(cipher);
    bignum* x = bignum_from_bytes(key->ctx, em, size_t(k));
    bignum_to_bytes(key->ctx, privateOp(key, x), em, size_t(k));

    unsigned char* seed = em + 1;
    unsigned char* db = em + 1 + kHashLength;
    const int dbLength = k - 1 - kHashLength;
    unsigned char mask[kWorkSize];
    int result = 0;
    if (rsakey_mask_gen(mask, kHashLength, db, dbLength) < 0) {
        result = RSAKEY_DECRYPT_SEED_MASK;
    } else {
        for (int i = 0; i < kHashLength; ++i)
            seed[i] ^= mask[i];
        if (rsakey_mask_gen(mask, dbLength, seed, kHashLength) < 0) {
            result = RSAKEY_DECRYPT_BLOCK_MASK;
        } else {
            for (int i = 0; i < dbLength; ++i)
                db[i] ^= mask[i];
        }
    }
    if (result == 0) {
        // Every check runs whatever the others found, so that how a block fails does not show.
        unsigned char labelHash[kHashLength];
        sha1_ctx ctx;
        sha1_start(&ctx);
        sha1_finish(labelHash, &ctx);
        unsigned bad = em[0];
        for (int i = 0; i < kHashLength; ++i)
            bad |= unsigned(db[i] ^ labelHash[i]);
        unsigned found = 0;  // all-ones once the first non-zero byte is behind
        unsigned start = 0;  // where the message begins
        for (int i = kHashLength; i < dbLength; ++i) {
            const unsigned zero = equalMask(db[i], 0);
            const unsigned first = ~found & ~zero;
            bad |= first & (db[i] ^ 1u);
            start |= first & unsigned(i + 1);
            found |= first;
        }
        bad |= ~found & 1u;
        if (bad != 0) {
            result = RSAKEY_DECRYPT_BAD_BLOCK;
        } else if (int(dbLength - start) > outSize) {
            result = RSAKEY_DECRYPT_OUTPUT_SMALL;
        } else {
            result = int(dbLength - start);
            std::memcpy(out, db + start, size_t(result));
        }
    }
    explicit_bzero(em, sizeof em);
    explicit_bzero(mask, sizeof mask);
    return result;
}

int rsakey_parseiv(rsakey* key, unsigned char* out, int outSize, const char* base64) {
    STREAMSERVER_REQUIRE(key);
    if (!out || !base64) return -1;
    unsigned char* iv = nullptr;
    const int length = b64_decode(key->codec, &iv, base64, std::strlen(base64));
    if (length < 0) return -1;
    if (length > outSize) {
        std::free(iv);
        return -2;
    }
    std::memcpy(out, iv, size_t(length));
    std::free(iv);
    return length;
}

int rsakey_base64_decode(rsakey* key, unsigned char** out, const char* base64) {
    STREAMSERVER_REQUIRE(key);
    if (!out || !base64) return -1;
    return b64_decode(key->codec, out, base64, std::strlen(base64));
}
