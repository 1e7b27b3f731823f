#include "streamserver/sha1.h"

#include <cstring>

namespace {

uint32_t rotl(uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}

}  // namespace

void sha1_start(sha1_ctx* ctx) {
    ctx->hash[0] = 0x67452301;
    ctx->hash[1] = 0xEFCDAB89;
    ctx->hash[2] = 0x98BADCFE;
    ctx->hash[3] = 0x10325476;
    ctx->hash[4] = 0xC3D2E1F0;
    ctx->length[0] = ctx->length[1] = 0;
    ctx->index = 0;
}

void sha1_compress(sha1_ctx* ctx) {
    uint32_t w[80];
    for (int t = 0; t < 16; ++t) {
        w[t] = uint32_t(ctx->block[4 * t]) << 24 | uint32_t(ctx->block[4 * t + 1]) << 16 |
               uint32_t(ctx->block[4 * t + 2]) << 8 | uint32_t(ctx->block[4 * t + 3]);
    }
    for (int t = 16; t < 80; ++t)
        w[t] = rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
    uint32_t a = ctx->hash[0], b = ctx->hash[1], c = ctx->hash[2], d = ctx->hash[3],
             e = ctx->hash[4];
    for (int t = 0; t < 80; ++t) {
        uint32_t f, k;
        if (t < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999;
        } else if (t < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1;
        } else if (t < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDC;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6;
        }
        const uint32_t temp = rotl(a, 5) + f + e + w[t] + k;
        e = d;
        d = c;
        c = rotl(b, 30);
        b = a;
        a = temp;
    }
    ctx->hash[0] += a;
    ctx->hash[1] += b;
    ctx->hash[2] += c;
    ctx->hash[3] += d;
    ctx->hash[4] += e;
    ctx->index = 0;
}

void sha1_feed(sha1_ctx* ctx, const void* data, size_t length) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < length; ++i) {
        ctx->block[ctx->index++] = bytes[i];
        ctx->length[0] += 8;
        if (ctx->length[0] == 0) ++ctx->length[1];
        if (ctx->index == 64) sha1_compress(ctx);
    }
}

void sha1_finish(unsigned char digest[20], sha1_ctx* ctx) {
    const bool twoBlocks = ctx->index > 55;
    ctx->block[ctx->index++] = 0x80;
    if (twoBlocks) {
        std::memset(ctx->block + ctx->index, 0, 64 - ctx->index);
        sha1_compress(ctx);
    }
    std::memset(ctx->block + ctx->index, 0, 56 - ctx->index);
    for (int i = 0; i < 4; ++i) {
        ctx->block[56 + i] = static_cast<unsigned char>(ctx->length[1] >> (24 - 8 * i));
        ctx->block[60 + i] = static_cast<unsigned char>(ctx->length[0] >> (24 - 8 * i));
    }
    sha1_compress(ctx);
    std::memset(ctx->block, 0, sizeof ctx->block);
    ctx->length[0] = ctx->length[1] = 0;
    for (int i = 0; i < 20; ++i) {
        digest[i] = static_cast<unsigned char>(ctx->hash[i / 4] >> (24 - 8 * (i % 4)));
    }
}
