#pragma once
// Unsigned multi-precision arithmetic for the server's RSA key: values of 32-bit limbs (least
// significant first) that live in a context, reference-counted and recycled through the
// context's free list.
//
// Ownership: an operation consumes its value arguments (releases them, or returns one of them
// changed in place) and returns a value of count 1 that the caller owns. Pinned values (the
// installed moduli with their constants, a key's fixed exponents) pass through untouched and can
// be handed to any operation any number of times. A value still referenced elsewhere (count above
// 1) is copied before it is changed in place. Broken ownership ends the process.
//
// A context and its values belong to one thread at a time.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

inline constexpr int32_t BIGNUM_PINNED = 0x7FFF55AA;

struct bignum {
    bignum* next;      // while on the free list
    int16_t size;      // limbs in use, at least 1
    int16_t capacity;  // limbs allocated
    int32_t count;     // references, or BIGNUM_PINNED
    std::unique_ptr<uint32_t[]> limbs;
};

struct bignum_ctx {
    bignum* free_list = nullptr;  // newest first, each at count 0
    bignum* radix = nullptr;      // b = 2^32, pinned
    // Slot 0 the key's modulus n, slots 1 and 2 its primes p and q; each with its Barrett
    // constant mu = floor(b^2k / m) and its normalised form m * d, d = floor(b / (top limb + 1)).
    bignum* modulus[3] = {};
    bignum* mu[3] = {};
    bignum* normalised[3] = {};
    std::vector<bignum*> power_table;  // pinned powers of the base; the window is one bit
    int32_t in_use = 0;
    int32_t on_free_list = 0;
    uint8_t current = 0;                           // the slot that reduction and exponentiation use
    std::vector<std::unique_ptr<bignum>> records;  // every value the context ever made
};

bignum_ctx* bignum_ctx_new();
void bignum_ctx_free(bignum_ctx* ctx);
// Frees the values on the free list.
void bignum_ctx_flush(bignum_ctx* ctx);

bignum* bignum_alloc(bignum_ctx* ctx, int n);
bignum* bignum_retain(bignum* v);
void bignum_release(bignum_ctx* ctx, bignum* v);
void bignum_pin(bignum* v);
void bignum_unpin(bignum* v);
void bignum_grow(bignum* v, int n);

// In-place steps on a value of count 1 (or on a fresh clone): drop zero top limbs down to one
// limb, move limbs down (s >= size gives zero) or up by s limbs, keep at most s limbs.
void bignum_trim(bignum* v);
void bignum_shift_down(bignum* v, int s);
void bignum_shift_up(bignum* v, int s);
void bignum_cut(bignum* v, int s);
// v itself when the caller holds its only reference, else a copy (v is released).
bignum* bignum_own(bignum_ctx* ctx, bignum* v);
// Broken ownership or a broken contract: says what and ends the process.
[[noreturn]] void bignum_fatal(const char* what);

bignum* bignum_from_word(bignum_ctx* ctx, uint32_t w);
bignum* bignum_clone(bignum_ctx* ctx, const bignum* v);
bignum* bignum_from_bytes(bignum_ctx* ctx, const unsigned char* bytes, size_t len);
// Writes v big-endian, right-aligned, into exactly len bytes (its top bytes are dropped when it
// needs more). Releases v.
void bignum_to_bytes(bignum_ctx* ctx, bignum* v, unsigned char* buf, size_t len);

bignum* bignum_add(bignum_ctx* ctx, bignum* a, bignum* b);
// a - b modulo b^(size of a); *borrow, when given, is 1 when the subtraction wrapped.
bignum* bignum_sub(bignum_ctx* ctx, bignum* a, bignum* b, int* borrow);
bignum* bignum_mul_word(bignum_ctx* ctx, bignum* a, uint32_t w);
// The schoolbook product without the columns at or above `upper` (when non-zero) and without
// the partial products below column lower - 1 (when non-zero).
bignum* bignum_mul_partial(bignum_ctx* ctx, bignum* a, bignum* b, int upper, int lower);
bignum* bignum_mul(bignum_ctx* ctx, bignum* a, bignum* b);
bignum* bignum_square(bignum_ctx* ctx, bignum* a);
int bignum_compare(const bignum* a, const bignum* b);
// reduce 0: floor(u / v). reduce 1: u mod v, v being the current slot's modulus.
bignum* bignum_divide(bignum_ctx* ctx, bignum* u, bignum* v, int reduce);

void bignum_set_modulus(bignum_ctx* ctx, bignum* m, int slot);
void bignum_clear_modulus(bignum_ctx* ctx, int slot);
bignum* bignum_reduce(bignum_ctx* ctx, bignum* x);
bignum* bignum_mod_exp(bignum_ctx* ctx, bignum* x, bignum* e);
// x^d mod pq for a key whose primes sit in slots 1 and 2; leaves the current slot at 1.
bignum* bignum_crt_exp(bignum_ctx* ctx, bignum* x, bignum* dP, bignum* dQ, bignum* p, bignum* q,
                       bignum* qInv);
