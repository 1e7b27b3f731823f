// Values, the context and the plain arithmetic; division, reduction and exponentiation are in
// bignum_modular.cpp.
#include "streamserver/bignum.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Sizes and capacities are stored as int16_t, and this is the largest number that fits.
constexpr int kMaxLimbs = 32767;

uint32_t limb(const bignum* v, int i) {
    return i < v->size ? v->limbs[i] : 0;
}

// bignum_alloc can hand out a recycled value with its old limbs, so code that adds into the result
// starts from this instead.
bignum* zeroed(bignum_ctx* ctx, int n) {
    bignum* v = bignum_alloc(ctx, n);
    std::memset(v->limbs.get(), 0, sizeof(uint32_t) * size_t(v->size));
    return v;
}

}  // namespace

void bignum_fatal(const char* what) {
    std::fprintf(stderr, "bignum: %s\n", what);
    std::abort();
}

// Makes a value that may be changed in place, taking over the caller's reference. A value held
// once comes back itself; a shared or pinned one is copied and released, so its other holders keep
// their number.
bignum* bignum_own(bignum_ctx* ctx, bignum* v) {
    if (v->count == 1) return v;
    bignum* copy = bignum_clone(ctx, v);
    bignum_release(ctx, v);
    return copy;
}

bignum_ctx* bignum_ctx_new() {
    auto* ctx = new bignum_ctx;
    // The limbs {0, 1} stand for 2^32. Pinning turns later releases into no-ops, so the value
    // survives being passed to functions that consume their operands.
    ctx->radix = zeroed(ctx, 2);
    ctx->radix->limbs[1] = 1;
    bignum_pin(ctx->radix);
    return ctx;
}

void bignum_ctx_free(bignum_ctx* ctx) {
    bignum_unpin(ctx->radix);
    bignum_release(ctx, ctx->radix);
    if (ctx->in_use != 0) bignum_fatal("context freed while values are in use");
    bignum_ctx_flush(ctx);
    delete ctx;
}

void bignum_ctx_flush(bignum_ctx* ctx) {
    // The list only points at values that records owns, so it is emptied before any of them is
    // erased.
    ctx->free_list = nullptr;
    ctx->on_free_list = 0;
    // The limbs held parts of a private key and what was computed from it.
    std::erase_if(ctx->records, [](const std::unique_ptr<bignum>& v) {
        if (v->count != 0) return false;
        explicit_bzero(v->limbs.get(), sizeof(uint32_t) * size_t(v->capacity));
        return true;
    });
}

bignum* bignum_alloc(bignum_ctx* ctx, int n) {
    if (n < 1) n = 1;
    bignum* v = ctx->free_list;
    if (v) {
        if (v->count != 0) bignum_fatal("value on the free list is in use");
        ctx->free_list = v->next;
        --ctx->on_free_list;
        bignum_grow(v, n);
    } else {
        if (n > kMaxLimbs) bignum_fatal("value too large");
        auto record = std::make_unique<bignum>();
        record->limbs = std::make_unique<uint32_t[]>(size_t(n));
        record->capacity = int16_t(n);
        record->size = int16_t(n);
        v = record.get();
        ctx->records.push_back(std::move(record));
    }
    v->next = nullptr;
    v->size = int16_t(n);
    v->count = 1;
    ++ctx->in_use;
    return v;
}

bignum* bignum_retain(bignum* v) {
    if (v->count != BIGNUM_PINNED) ++v->count;
    return v;
}

// Gives up one reference. The last one puts the value at the head of the free list, where its
// limbs stay as they are until it is reused or flushed.
void bignum_release(bignum_ctx* ctx, bignum* v) {
    if (!v || v->count == BIGNUM_PINNED) return;
    if (v->count <= 0 || ctx->in_use <= 0) bignum_fatal("value released more often than held");
    if (--v->count > 0) return;
    v->next = ctx->free_list;
    ctx->free_list = v;
    ++ctx->on_free_list;
    --ctx->in_use;
}

void bignum_pin(bignum* v) {
    if (v->count != 1) bignum_fatal("pinning a shared value");
    v->count = BIGNUM_PINNED;
}

void bignum_unpin(bignum* v) {
    if (v->count != BIGNUM_PINNED) bignum_fatal("unpinning a value that is not pinned");
    v->count = 1;
}

// Sets the size to exactly n, so a smaller n shortens the value. Capacity doubles, up to
// kMaxLimbs, unless n needs more: from 10, n = 12 gives 20 and n = 25 gives 25. The old limbs are
// wiped before they are freed.
void bignum_grow(bignum* v, int n) {
    if (n > kMaxLimbs) bignum_fatal("value too large");
    if (n > v->capacity) {
        const int capacity =
            n > 2 * v->capacity ? n : (2 * v->capacity > kMaxLimbs ? kMaxLimbs : 2 * v->capacity);
        auto limbs = std::make_unique<uint32_t[]>(size_t(capacity));
        std::memcpy(limbs.get(), v->limbs.get(), sizeof(uint32_t) * size_t(v->size));
        explicit_bzero(v->limbs.get(), sizeof(uint32_t) * size_t(v->capacity));
        v->limbs = std::move(limbs);
        v->capacity = int16_t(capacity);
    }
    if (n > v->size)
        std::memset(v->limbs.get() + v->size, 0, sizeof(uint32_t) * size_t(n - v->size));
    v->size = int16_t(n);
}

// One limb always stays, so zero is a single 0 limb.
void bignum_trim(bignum* v) {
    while (v->size > 1 && v->limbs[v->size - 1] == 0)
        --v->size;
}

// Divides by 2^(32s) by dropping the s lowest limbs: {5, 7, 9} with s = 1 leaves {7, 9}. It
// changes v in place, so a shared value must go through bignum_own first.
void bignum_shift_down(bignum* v, int s) {
    if (s <= 0) return;
    if (s >= v->size) {
        v->size = 1;
        v->limbs[0] = 0;
        return;
    }
    std::memmove(v->limbs.get(), v->limbs.get() + s, sizeof(uint32_t) * size_t(v->size - s));
    v->size = int16_t(v->size - s);
}

void bignum_shift_up(bignum* v, int s) {
    if (s <= 0) return;
    const int old = v->size;
    bignum_grow(v, old + s);
    std::memmove(v->limbs.get() + s, v->limbs.get(), sizeof(uint32_t) * size_t(old));
    std::memset(v->limbs.get(), 0, sizeof(uint32_t) * size_t(s));
}

void bignum_cut(bignum* v, int s) {
    if (v->size > s) v->size = int16_t(s);
}

bignum* bignum_from_word(bignum_ctx* ctx, uint32_t w) {
    bignum* v = bignum_alloc(ctx, 1);
    v->limbs[0] = w;
    return v;
}

bignum* bignum_clone(bignum_ctx* ctx, const bignum* v) {
    bignum* copy = bignum_alloc(ctx, v->size);
    std::memcpy(copy->limbs.get(), v->limbs.get(), sizeof(uint32_t) * size_t(v->size));
    return copy;
}

// The input is big-endian while limbs run from the lowest up: bytes 01 02 03 04 05 become
// {0x02030405, 0x01}. No bytes at all give zero.
bignum* bignum_from_bytes(bignum_ctx* ctx, const unsigned char* bytes, size_t len) {
    bignum* v = zeroed(ctx, int((len + 3) / 4));
    for (size_t i = 0; i < len; ++i) {
        const unsigned char byte = bytes[len - 1 - i];
        v->limbs[i / 4] |= uint32_t(byte) << (8 * (i % 4));
    }
    bignum_trim(v);
    return v;
}

// Fills buf from its end, leaving zeros in front of a short value; bytes of v beyond len are
// dropped. Consumes v.
void bignum_to_bytes(bignum_ctx* ctx, bignum* v, unsigned char* buf, size_t len) {
    std::memset(buf, 0, len);
    for (size_t i = 0; i < len && i / 4 < size_t(v->size); ++i) {
        buf[len - 1 - i] = static_cast<unsigned char>(v->limbs[i / 4] >> (8 * (i % 4)));
    }
    bignum_release(ctx, v);
}

// Consumes both operands. The additional limb takes the last carry: 0xFFFFFFFF plus 1 gives {0,
// 1}.
bignum* bignum_add(bignum_ctx* ctx, bignum* a, bignum* b) {
    a = bignum_own(ctx, a);
    const int n = a->size > b->size ? a->size : b->size;
    const int aSize = a->size;
    bignum_grow(a, n + 1);
    uint64_t carry = 0;
    for (int i = 0; i < n; ++i) {
        const uint64_t s = uint64_t(i < aSize ? a->limbs[i] : 0) + limb(b, i) + carry;
        a->limbs[i] = uint32_t(s);
        carry = s >> 32;
    }
    a->limbs[n] = uint32_t(carry);
    bignum_trim(a);
    if (b != a) bignum_release(ctx, b);
    return a;
}

// Works modulo 2^32 to the power of a's size and reads no limb of b above that, so borrow means a
// < b only when b is no longer than a. Consumes both operands.
bignum* bignum_sub(bignum_ctx* ctx, bignum* a, bignum* b, int* borrow) {
    a = bignum_own(ctx, a);
    uint32_t wrap = 0;
    for (int i = 0; i < a->size; ++i) {
        const uint64_t d = uint64_t(a->limbs[i]) - limb(b, i) - wrap;
        a->limbs[i] = uint32_t(d);
        // A negative difference wraps around in 64 bits, so bit 63 is the borrow: 0 - 1 leaves
        // 0xFFFFFFFF and borrow 1.
        wrap = uint32_t(d >> 63);
    }
    if (borrow) *borrow = int(wrap);
    bignum_trim(a);
    if (b != a) bignum_release(ctx, b);
    return a;
}

bignum* bignum_mul_word(bignum_ctx* ctx, bignum* a, uint32_t w) {
    const int n = a->size;
    bignum* r = bignum_alloc(ctx, n + 1);
    uint64_t carry = 0;
    for (int j = 0; j < n; ++j) {
        const uint64_t s = uint64_t(a->limbs[j]) * w + carry;
        r->limbs[j] = uint32_t(s);
        carry = s >> 32;
    }
    r->limbs[n] = uint32_t(carry);
    bignum_trim(r);
    bignum_release(ctx, a);
    return r;
}

// Long multiplication limited to some columns, where 0 means no limit. Columns from upper on are
// not computed. A lower below a's size starts the rows at column lower - 1, so carries from
// further down are lost and the result is an approximation. Both operands are released, so passing
// one value twice takes two references.
bignum* bignum_mul_partial(bignum_ctx* ctx, bignum* a, bignum* b, int upper, int lower) {
    const int n = a->size;
    const int t = b->size;
    bignum* r = zeroed(ctx, n + t);
    uint32_t* rl = r->limbs.get();
    const uint32_t* al = a->limbs.get();
    for (int i = 0; i < t; ++i) {
        int col = i;
        int j = 0;
        if (lower != 0 && lower - i > 0 && lower < n) {
            col = lower - 1;
            j = lower - i - 1;
        }
        const uint64_t bi = b->limbs[i];
        uint64_t carry = 0;
        for (; j < n; ++j, ++col) {
            if (upper != 0 && col >= upper) break;
            // Just fits: (2^32 - 1)^2 plus twice 2^32 - 1 is 2^64 - 1.
            const uint64_t s = rl[col] + al[j] * bi + carry;
            rl[col] = uint32_t(s);
            carry = s >> 32;
        }
        // Without an upper limit no earlier row has reached this limb. With one, it can be a
        // left-over carry at column upper, so only the limbs below upper are meaningful.
        rl[col] = uint32_t(carry);
    }
    bignum_trim(r);
    bignum_release(ctx, a);
    bignum_release(ctx, b);
    return r;
}

bignum* bignum_mul(bignum_ctx* ctx, bignum* a, bignum* b) {
    return bignum_mul_partial(ctx, a, b, 0, 0);
}

// Computes each cross product once and doubles it, which saves nearly half the multiplications of
// bignum_mul. The last row writes w[2t], hence the size of 2t + 1. Consumes a.
bignum* bignum_square(bignum_ctx* ctx, bignum* a) {
    const int t = a->size;
    bignum* r = zeroed(ctx, 2 * t + 1);
    uint32_t* w = r->limbs.get();
    const uint32_t* x = a->limbs.get();
    for (int i = 0; i < t; ++i) {
        uint64_t s = uint64_t(w[2 * i]) + uint64_t(x[i]) * x[i];
        w[2 * i] = uint32_t(s);
        // The doubled cross products make the carry 33 bits wide.
        unsigned __int128 carry = s >> 32;
        for (int j = i + 1; j < t; ++j) {
            const unsigned __int128 p = uint64_t(x[i]) * x[j];
            const unsigned __int128 sum = 2 * p + w[i + j] + carry;
            w[i + j] = uint32_t(sum);
            carry = sum >> 32;
        }
        const unsigned __int128 top = w[i + t] + carry;
        w[i + t] = uint32_t(top);
        w[i + t + 1] = uint32_t(top >> 32);
    }
    bignum_trim(r);
    bignum_release(ctx, a);
    return r;
}

// Expects trimmed values, because the one with more limbs counts as larger without a look at them.
int bignum_compare(const bignum* a, const bignum* b) {
    if (a->size != b->size) return a->size > b->size ? 1 : -1;
    for (int i = a->size - 1; i >= 0; --i) {
        if (a->limbs[i] != b->limbs[i]) return a->limbs[i] > b->limbs[i] ? 1 : -1;
    }
    return 0;
}
