#pragma once
// MD5 (RFC 1321): the per-connection nonce and HTTP Digest responses.
#include <cstddef>
#include <cstdint>

struct md5_ctx {
    uint32_t state[4];
    uint32_t count[2];  // message length in bits, low word first
    unsigned char buffer[64];
};

void md5_start(md5_ctx* ctx);
void md5_feed(md5_ctx* ctx, const void* data, size_t length);
void md5_finish(unsigned char digest[16], md5_ctx* ctx);
// The block transform over one 64-byte block.
void md5_compress(uint32_t state[4], const unsigned char block[64]);
