#pragma once
// SHA-1 (FIPS 180-1): the mask generation of the RSA-OAEP decryption.
#include <cstddef>
#include <cstdint>

struct sha1_ctx {
    uint32_t hash[5];
    uint32_t length[2];  // message length in bits: low word, then high word
    uint16_t index;      // bytes held in block
    unsigned char block[64];
};

void sha1_start(sha1_ctx* ctx);
void sha1_feed(sha1_ctx* ctx, const void* data, size_t length);
// Writes the digest and wipes the block and the length; start again before another message.
void sha1_finish(unsigned char digest[20], sha1_ctx* ctx);
// The block transform over the context's full block.
void sha1_compress(sha1_ctx* ctx);
