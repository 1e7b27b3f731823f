#pragma once
// The server's RSA private key: the signature that answers a sender's challenge, the OAEP
// decryption and the IV parsing of an announced stream, and the base64 they share.
// A key is used on one thread at a time.
#include <cstddef>

#include "streamserver/b64_codec.h"
#include "streamserver/bignum.h"

struct rsakey {
    int keylen;  // the modulus's bytes without leading zeros; every block has this length
    bignum_ctx* ctx;
    bignum* n;
    bignum* e;
    bignum* d;
    int use_crt;
    bignum* p;
    bignum* q;
    bignum* dP;
    bignum* dQ;
    bignum* qInv;
    b64_codec* codec;  // standard alphabet, padding optional, white space refused
};

// From the PEM text of a PKCS#1 RSAPrivateKey; null when it cannot be read.
rsakey* rsakey_new_from_pem(const char* pem);
// From the big-endian components; p, q, dP, dQ and qInv together or not at all (null pointers).
// Null for a component longer than 512 bytes or a zero modulus or prime.
rsakey* rsakey_new(const unsigned char* modulus, int modLength, const unsigned char* pubExp,
                   int pubExpLength, const unsigned char* privExp, int privExpLength,
                   const unsigned char* p, int pLength, const unsigned char* q, int qLength,
                   const unsigned char* dP, int dPLength, const unsigned char* dQ, int dQLength,
                   const unsigned char* qInv, int qInvLength);
void rsakey_free(rsakey* key);

enum {
    RSAKEY_SIGN_BUFFER_SMALL = -1,
    RSAKEY_SIGN_BAD_BASE64 = -2,
    RSAKEY_SIGN_TOO_LONG = -3,  // the signed data does not fit the block with its padding
};

// Signs challenge (base64) || address || hardware address as a PKCS#1 v1.5 block of type 1
// (data shorter than 32 bytes is followed by zeros up to 32) and writes the signature in base64
// without padding, NUL-terminated, into `out`. 0, or a negative code with `out` unchanged.
int rsakey_sign(rsakey* key, char* out, size_t outSize, const char* challenge,
                const unsigned char* address, int addressLength, const unsigned char* hwaddr,
                int hwaddrLength);

enum {
    RSAKEY_DECRYPT_NO_INPUT = -1,
    RSAKEY_DECRYPT_BAD_BASE64 = -2,  // or more bytes than the modulus
    RSAKEY_DECRYPT_SEED_MASK = -3,
    RSAKEY_DECRYPT_BLOCK_MASK = -4,
    RSAKEY_DECRYPT_OUTPUT_SMALL = -5,
    RSAKEY_DECRYPT_BAD_BLOCK = -6,  // not an OAEP block (SHA-1, empty label) of this key
};

// Decrypts an RSA-OAEP ciphertext given in base64; the message length, or a negative code.
int rsakey_decrypt(rsakey* key, unsigned char* out, int outSize, const char* base64);
// Decodes a base64 IV into `out`: its length, -1 without buffer or text or for invalid base64,
// -2 when it is longer than outSize.
int rsakey_parseiv(rsakey* key, unsigned char* out, int outSize, const char* base64);
// b64_decode with the key's codec (-1 without a pointer or a text).
int rsakey_base64_decode(rsakey* key, unsigned char** out, const char* base64);

// MGF1 with SHA-1: `length` (at most 500) bytes of mask into `mask`; -1 for a longer request,
// a length of 0 or less is returned as it is.
int rsakey_mask_gen(unsigned char* mask, int length, const unsigned char* seed, int seedLength);
