// Long division, the installed moduli with Barrett reduction, and the exponentiations.
#include <cstring>

#include "streamserver/bignum.h"

namespace {

// The normalising factor of a divisor: floor(b / (top + 1)), 1 for a top limb of all ones.
uint32_t normaliser(const bignum* v) {
    // Multiplying the divisor by this factor brings its top limb to at least 2^31 without adding a
    // limb, since d * (top + 1) <= b. A top limb of 1 gives 2^31, a top limb of 2^31 gives 1. The
    // divisor must be trimmed first: a zero top limb would give 2^32, which is cut to 0.
    const uint32_t top = v->limbs[v->size - 1];
    return top == 0xFFFFFFFFu ? 1 : uint32_t((uint64_t(1) << 32) / (uint64_t(top) + 1));
}

// Makes v exactly n limbs: grown with zeros or cut.
void resize(bignum* v, int n) {
    if (v->size < n) bignum_grow(v, n);
    bignum_cut(v, n);
}

}  // namespace

bignum* bignum_divide(bignum_ctx* ctx, bignum* u, bignum* v, int reduce) {
    bignum_trim(v);
    if (v->size == 1 && v->limbs[0] == 0) bignum_fatal("division by zero");
    // Here the quotient is 0 and the remainder is u itself, so u goes back to the caller without a
    // copy.
    if (bignum_compare(v, u) > 0) {
        bignum_release(ctx, v);
        if (reduce) return u;
        bignum_release(ctx, u);
        return bignum_from_word(ctx, 0);
    }
    // The loop below writes each partial remainder back into u, so u must not be shared.
    u = bignum_own(ctx, u);
    const int n = v->size;
    const int m = u->size - n;
    bignum* q = bignum_alloc(ctx, m + 1);
    std::memset(q->limbs.get(), 0, sizeof(uint32_t) * size_t(m + 1));
    bignum* w = bignum_alloc(ctx, n + 1);

    const uint32_t d = normaliser(v);
    const int before = u->size;
    bignum* vn = v;
    if (d > 1) {
        u = bignum_mul_word(ctx, u, d);
        // When v is the current slot's modulus, its stored normalised form saves a multiplication.
        // That path has to release v itself, whereas bignum_mul_word consumes it on the other one,
        // so vn is the single divisor left to release at the end.
        const bool slotModulus = reduce && v == ctx->modulus[ctx->current];
        vn = slotModulus ? ctx->normalised[ctx->current] : bignum_mul_word(ctx, v, d);
        if (slotModulus) bignum_release(ctx, v);
    }
    // The windows below need one limb above the dividend. If the scaling carried into a new limb
    // it is already there, else a zero limb is added. Either way u has n + m + 1 limbs, so the
    // first window starts at limb m and the last at limb 0.
    if (u->size == before) bignum_grow(u, before + 1);

    const uint32_t v1 = vn->limbs[n - 1];
    const uint32_t v2 = n > 1 ? vn->limbs[n - 2] : 0;
    for (int j = 0; j <= m; ++j) {
        const int at = u->size - n - 1 - j;
        resize(w, n + 1);
        std::memcpy(w->limbs.get(), u->limbs.get() + at, sizeof(uint32_t) * size_t(n + 1));
        const uint32_t u0 = w->limbs[n];
        const uint32_t u1 = w->limbs[n - 1];
        const uint32_t u2 = n > 1 ? w->limbs[n - 2] : 0;
        uint64_t qhat;
        // Dividing by v1 here would give a quotient of at least b, which does not fit a limb, so
        // the estimate is capped at b - 1.
        if (u0 == v1) {
            qhat = 0xFFFFFFFFu;
        } else {
            const uint64_t top = uint64_t(u0) << 32 | u1;
            qhat = top / v1;
            const uint64_t rhat = top - qhat * v1;
            // The second divisor limb exposes an estimate that is too high. With v1 = 2^31, v2 =
            // 1, u0 = 2^30 and u1 = u2 = 0, the division gives 2^31 with rhat 0; v2 * qhat = 2^31
            // exceeds 0, so qhat becomes 2^31 - 1.
            if (n > 1 && v2 != 0 && uint64_t(v2) * qhat > ((rhat & 0xFFFFFFFFu) << 32 | u2)) {
                --qhat;
            }
        }
        if (qhat != 0) {
            int borrow = 0;
            w = bignum_sub(ctx, w, bignum_mul_word(ctx, bignum_retain(vn), uint32_t(qhat)),
                           &borrow);
            resize(w, n + 1);
            // A borrow shows that qhat was too large. One divisor is added back, and the cut to n
            // + 1 limbs drops the carry that cancels the wrap.
            if (borrow) {
                --qhat;
                w = bignum_add(ctx, w, bignum_retain(vn));
                resize(w, n + 1);
            }
        } else {
            resize(w, n + 1);
        }
        q->limbs[m - j] = uint32_t(qhat);
        std::memcpy(u->limbs.get() + at, w->limbs.get(), sizeof(uint32_t) * size_t(n + 1));
    }
    bignum_release(ctx, w);
    bignum_release(ctx, vn);
    if (!reduce) {
        bignum_release(ctx, u);
        bignum_trim(q);
        return q;
    }
    bignum_release(ctx, q);
    bignum_trim(u);
    // u now holds d times the wanted remainder, so a short division by d from the top limb down
    // recovers it exactly.
    uint64_t remainder = 0;
    for (int i = u->size - 1; i >= 0; --i) {
        const uint64_t cur = remainder << 32 | u->limbs[i];
        u->limbs[i] = uint32_t(cur / d);
        remainder = cur % d;
    }
    bignum_trim(u);
    return u;
}

void bignum_set_modulus(bignum_ctx* ctx, bignum* m, int slot) {
    bignum_trim(m);
    if (m->size == 1 && m->limbs[0] == 0) bignum_fatal("zero modulus");
    ctx->modulus[slot] = m;
    // Pinning must come before the calls below: each takes m as an argument and would otherwise
    // release it. An occupied slot is overwritten without a release, so bignum_clear_modulus has
    // to run first.
    bignum_pin(m);
    const uint32_t d = normaliser(m);
    bignum* normalised = d > 1 ? bignum_mul_word(ctx, m, d) : bignum_clone(ctx, m);
    bignum_pin(normalised);
    ctx->normalised[slot] = normalised;
    const int k = m->size;
    bignum* power = bignum_clone(ctx, ctx->radix);
    // The radix is b, so moving it up by 2k - 1 limbs gives b^2k, the dividend of the Barrett
    // constant.
    bignum_shift_up(power, 2 * k - 1);
    bignum* mu = bignum_divide(ctx, power, m, 0);
    bignum_pin(mu);
    ctx->mu[slot] = mu;
}

void bignum_clear_modulus(bignum_ctx* ctx, int slot) {
    for (bignum** v : {&ctx->modulus[slot], &ctx->mu[slot], &ctx->normalised[slot]}) {
        if (!*v) continue;
        // Releasing a pinned value does nothing, so the pin has to go first.
        bignum_unpin(*v);
        bignum_release(ctx, *v);
        *v = nullptr;
    }
}

bignum* bignum_reduce(bignum_ctx* ctx, bignum* x) {
    bignum* m = ctx->modulus[ctx->current];
    if (!m) bignum_fatal("reduction without a modulus");
    const int k = m->size;
    // The Barrett estimate holds for x below b^2k; a longer value goes through long division
    // instead.
    if (x->size > 2 * k) return bignum_divide(ctx, x, m, 1);

    // The quotient is estimated as (x / b^(k-1)) * mu / b^(k+1), with both divisions done as limb
    // shifts. For k = 2 a four-limb x is moved down by one limb, multiplied, then moved down by
    // three. A clone is shifted because x is still needed for the subtraction.
    bignum* q = bignum_clone(ctx, x);
    bignum_shift_down(q, k - 1);
    q = bignum_mul_partial(ctx, q, ctx->mu[ctx->current], 0, k - 1);
    bignum_shift_down(q, k + 1);
    bignum* r = bignum_own(ctx, x);
    // The difference x - q * m is small enough for k + 1 limbs, so both sides are cut to that
    // length and a borrow out of the top is ignored.
    bignum_cut(r, k + 1);
    bignum* qm = bignum_mul_partial(ctx, q, m, k + 1, 0);
    bignum_cut(qm, k + 1);
    bignum_trim(qm);
    r = bignum_sub(ctx, r, qm, nullptr);
    // The quotient estimate can fall short of the true quotient by more than one (a modulus with
    // a small top limb, the columns left out of the partial product): subtract until reduced.
    while (bignum_compare(r, m) >= 0)
        r = bignum_sub(ctx, r, m, nullptr);
    return r;
}

// Works from the highest set bit of e down, squaring at each bit and multiplying by the base at
// each one bit: e = 5 (binary 101) yields x, x^2, then x^4 * x. A zero exponent leaves bit at -1
// and returns 1. e must be trimmed, because the scan looks at its top limb alone.
bignum* bignum_mod_exp(bignum_ctx* ctx, bignum* x, bignum* e) {
    int bit = -1;
    const uint32_t top = e->limbs[e->size - 1];
    for (int b = 31; b >= 0; --b) {
        if (top >> b & 1) {
            bit = (e->size - 1) * 32 + b;
            break;
        }
    }
    bignum* r = bignum_from_word(ctx, 1);
    bignum* base = bignum_clone(ctx, x);
    // The pin lets every multiplication take the base without consuming it. A clone is pinned so
    // that x keeps its ordinary reference count.
    bignum_pin(base);
    ctx->power_table.assign(1, base);
    for (; bit >= 0; --bit) {
        r = bignum_reduce(ctx, bignum_square(ctx, r));
        if (e->limbs[bit / 32] >> (bit % 32) & 1) {
            r = bignum_reduce(ctx, bignum_mul(ctx, r, ctx->power_table[0]));
        }
    }
    for (bignum* entry : ctx->power_table) {
        bignum_unpin(entry);
        bignum_release(ctx, entry);
    }
    ctx->power_table.clear();
    bignum_release(ctx, x);
    bignum_release(ctx, e);
    return r;
}

bignum* bignum_crt_exp(bignum_ctx* ctx, bignum* x, bignum* dP, bignum* dQ, bignum* p, bignum* q,
                       bignum* qInv) {
    ctx->current = 1;
    // Each exponentiation consumes its base, so the first one gets an extra reference to x.
    bignum* m1 = bignum_mod_exp(ctx, bignum_retain(x), dP);
    ctx->current = 2;
    bignum* m2 = bignum_mod_exp(ctx, x, dQ);
    // m2 is below q, which may be larger than p: bring it below p before it is subtracted.
    ctx->current = 1;
    bignum* m2p = bignum_reduce(ctx, bignum_retain(m2));
    // Adding p first keeps the difference from going negative. With p = 5, q = 7, qInv = 3, m1 = 3
    // and m2 = 2, h is (3 + 5 - 2) * 3 mod 5 = 3, and the result is 2 + 7 * 3 = 23, which is 3 mod
    // 5 and 2 mod 7.
    bignum* h = bignum_sub(ctx, bignum_add(ctx, m1, p), m2p, nullptr);
    h = bignum_reduce(ctx, bignum_mul(ctx, h, qInv));
    return bignum_add(ctx, m2, bignum_mul(ctx, q, h));
}
