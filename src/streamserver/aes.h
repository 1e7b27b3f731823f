#pragma once
// AES-128 and AES-256 (FIPS-197) in CBC mode (NIST SP 800-38A), for audio streams that arrive
// encrypted. A context is set up with a key and an IV; it encrypts as set up, and decrypts once
// aes_key_invert has turned its schedule into that of the equivalent inverse cipher (an
// inverted context must not encrypt). The context carries the chaining block from one call to
// the next, so consecutive calls continue one stream. Plain C; one thread per context.
#include <cstddef>
#include <cstdint>

struct aes_ctx {
    uint16_t rounds;           // 10 (AES-128) or 14 (AES-256)
    uint16_t key_words;        // 4 or 8
    uint32_t round_keys[120];  // 4 × (rounds + 1) are used, each word big-endian
    uint8_t iv[16];            // the chaining block: the IV, then the last ciphertext block
};

// Modes of aes_key_setup.
enum {
    AES_MODE_128 = 0,  // key of 16 bytes
    AES_MODE_256 = 1,  // key of 32 bytes
};

// Expands the key (16 bytes for mode 0, 32 for mode 1) and copies the 16-byte IV. Any other mode
// leaves the context as it was.
void aes_key_setup(aes_ctx* ctx, const uint8_t* key, const uint8_t* iv, int mode);
// Applies InvMixColumns to the round keys of rounds 1 to rounds - 1, for decryption.
void aes_key_invert(aes_ctx* ctx);

// Both process the whole 16-byte blocks of the input (a trailing partial block is left alone
// and not written), chaining from the context's IV, and keep the last ciphertext block as the
// next IV. Input and output may be the same buffer.
void aes_cbc_encrypt(aes_ctx* ctx, const uint8_t* in, uint8_t* out, size_t length);
void aes_cbc_decrypt(aes_ctx* ctx, const uint8_t* in, uint8_t* out, size_t length);
