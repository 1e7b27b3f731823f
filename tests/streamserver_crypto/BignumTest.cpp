// The big integers: the conversions and ownership rules, then every operation against python's
// integers on random values of 33 to 2048 bits, with moduli whose top limb is small or all ones.
#include <gtest/gtest.h>

#include <QFile>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "CryptoOracle.h"
#include "streamserver/bignum.h"

namespace {

// Checks big-integer arithmetic by turning hexadecimal text into limbs, running an operation and
// comparing the text of the result. The differential tests collect operations as pairs of an
// oracle line and a closure; the oracle answers all lines in one run, then the closures run in the
// same order on one shared context. Arithmetic calls and this conversion use up the reference they
// are given, so a value needed afterwards is cloned, retained or pinned first. The context's
// in_use count exposes a forgotten release: with nothing else held it stands at 1, for the radix.
std::string toHex(bignum_ctx* ctx, bignum* v) {
    const size_t length = size_t(v->size) * 4;
    std::vector<unsigned char> bytes(length);
    bignum_to_bytes(ctx, v, bytes.data(), length);
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char b : bytes) {
        hex += kDigits[b >> 4];
        hex += kDigits[b & 15];
    }
    const size_t first = hex.find_first_not_of('0');
    return first == std::string::npos ? "0" : hex.substr(first);
}

bignum* fromHex(bignum_ctx* ctx, const std::string& hex) {
    // A leading zero makes whole bytes of an odd number of digits: "100000000" has nine and
    // becomes 01 00 00 00 00.
    const std::string even = hex.size() % 2 ? "0" + hex : hex;
    const QByteArray bytes = QByteArray::fromHex(QByteArray::fromStdString(even));
    return bignum_from_bytes(ctx, reinterpret_cast<const unsigned char*>(bytes.data()),
                             size_t(bytes.size()));
}

// Random values of an exact bit length.
class Values {
public:
    // A fixed seed repeats the same operands on every run, so a failing operation can be
    // reproduced.
    explicit Values(uint64_t seed) : random_(seed) {}

    // n must be at least 1, because normalise() works on the first digit. The digit count is
    // rounded up: 33 bits take 9 digits, of which the first keeps a single bit.
    std::string bits(int n) {
        std::string hex;
        for (int i = 0; i < (n + 3) / 4; ++i)
            hex += "0123456789abcdef"[random_() % 16];
        return normalise(hex, n);
    }
    uint64_t next() { return random_(); }

private:
    // Forces the top bit, so that the value has exactly n bits.
    static std::string normalise(std::string hex, int n) {
        // The number of bits the first digit may hold. For n = 33 it is 1, so the mask is 1 and
        // the digit becomes 1; for n = 1023 it is 3, the mask is 7 and setting bit 2 gives a digit
        // from 4 to 7.
        const int topBits = n % 4 == 0 ? 4 : n % 4;
        int first = std::stoi(hex.substr(0, 1), nullptr, 16) & ((1 << topBits) - 1);
        first |= 1 << (topBits - 1);
        hex[0] = "0123456789abcdef"[first];
        return hex;
    }
    std::mt19937_64 random_;
};

std::string lowLimbs(Values& values, int limbs) {
    std::string hex;
    for (int i = 0; i < limbs; ++i) {
        char limb[9];
        // The padding to eight digits matters: without it a limb with leading zeros would shorten
        // the text and shift the limbs above it.
        std::snprintf(limb, sizeof limb, "%08x", uint32_t(values.next()));
        hex += limb;
    }
    return hex;
}

// A value of whole limbs whose top limb is `top`.
std::string topLimb(Values& values, int limbs, uint32_t top) {
    char head[9];
    // No zero padding here, so the text has no leading zeros. With top = 1 and three limbs it has
    // 1 + 16 = 17 digits, which limbsOf() still counts as three.
    std::snprintf(head, sizeof head, "%x", top);
    return head + lowLimbs(values, limbs - 1);
}

// Eight digits make a limb, rounded up: 9 digits give 2. Leading zeros would be counted too, so
// the text must come without them.
int limbsOf(const std::string& hex) {
    return int((hex.size() + 7) / 8);
}

TEST(Bignum, BytesInAndOut) {
    bignum_ctx* ctx = bignum_ctx_new();
    std::vector<unsigned char> bytes(257, 0xA5);
    bytes[0] = 0;  // a DER INTEGER's sign byte before a 2048-bit value
    bignum* v = bignum_from_bytes(ctx, bytes.data(), bytes.size());
    // The leading zero byte must not cost a limb: the other 256 bytes fill exactly 64.
    EXPECT_EQ(v->size, 64);
    bignum_release(ctx, v);

    const unsigned char one[] = {0x12, 0x34, 0x56, 0x78};
    unsigned char eight[8];
    // An output longer than the value is filled with zeros on the left; a shorter one, as below,
    // keeps the low bytes. Both calls use up the value made in the argument, so there is nothing
    // to release.
    bignum_to_bytes(ctx, bignum_from_bytes(ctx, one, 4), eight, 8);
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(eight), 8).toHex(), "0000000012345678");
    unsigned char two[2];
    bignum_to_bytes(ctx, bignum_from_bytes(ctx, one, 4), two, 2);
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(two), 2).toHex(), "5678");

    bignum* zero = bignum_from_bytes(ctx, bytes.data(), 0);
    // Zero is held as one limb of 0, not as a value without limbs.
    EXPECT_EQ(zero->size, 1);
    EXPECT_EQ(zero->limbs[0], 0u);
    bignum_release(ctx, zero);
    EXPECT_EQ(ctx->in_use, 1);  // the radix
    bignum_ctx_free(ctx);
}

TEST(Bignum, OwnershipAndRecycling) {
    bignum_ctx* ctx = bignum_ctx_new();
    bignum* pinned = fromHex(ctx, "123456789abcdef0123");
    bignum_pin(pinned);
    // Three releases against a single reference would normally give the value up; while it is
    // pinned they have no effect.
    for (int i = 0; i < 3; ++i)
        bignum_release(ctx, pinned);  // pinned values stay intact
    EXPECT_EQ(toHex(ctx, bignum_clone(ctx, pinned)), "123456789abcdef0123");

    // An operation on a value someone else still holds leaves that value as it was.
    bignum* shared = fromHex(ctx, "ffffffff");
    // The retained reference is the one bignum_add() uses up. The test's own stays valid until
    // toHex() takes it two lines below.
    bignum* sum = bignum_add(ctx, bignum_retain(shared), fromHex(ctx, "1"));
    EXPECT_EQ(toHex(ctx, sum), "100000000");
    EXPECT_EQ(toHex(ctx, shared), "ffffffff");

    // Released values are reused rather than allocated again.
    const size_t records = ctx->records.size();
    for (int i = 0; i < 100; ++i) {
        // The clone, the 3 and the product are all given up within the round. Without reuse, a
        // hundred rounds would add far more than the four records allowed below.
        bignum_release(ctx, bignum_mul(ctx, bignum_clone(ctx, pinned), fromHex(ctx, "3")));
    }
    EXPECT_LE(ctx->records.size(), records + 4);
    EXPECT_EQ(ctx->in_use, 2);  // the radix and the pinned value
    // Unpinning has to come first, since a release does nothing to a pinned value.
    bignum_unpin(pinned);
    bignum_release(ctx, pinned);
    bignum_ctx_free(ctx);
}

TEST(Bignum, SubtractionWrapsOverTheFirstOperandsLimbs) {
    bignum_ctx* ctx = bignum_ctx_new();
    // -1 is neither of the two possible results, so the first check proves that the borrow was
    // written.
    int borrow = -1;
    // 5 - 7 over one limb wraps to 2^32 - 2 = fffffffe and reports a borrow. In the second
    // subtraction the borrow stays inside the two limbs of 2^32, so 0 is reported.
    bignum* r = bignum_sub(ctx, fromHex(ctx, "5"), fromHex(ctx, "7"), &borrow);
    EXPECT_EQ(toHex(ctx, r), "fffffffe");
    EXPECT_EQ(borrow, 1);
    r = bignum_sub(ctx, fromHex(ctx, "100000000"), fromHex(ctx, "1"), &borrow);
    EXPECT_EQ(toHex(ctx, r), "ffffffff");
    EXPECT_EQ(borrow, 0);
    bignum_ctx_free(ctx);
}

TEST(Bignum, ModulusConstants) {
    bignum_ctx* ctx = bignum_ctx_new();
    // A top limb of all ones needs no normalising (d = 1).
    bignum* m = fromHex(ctx, "ffffffff00000000000000000000000000000001");
    // The slot takes over the reference to m, so m is never released here; it stays readable until
    // the modulus is cleared.
    bignum_set_modulus(ctx, m, 0);
    EXPECT_EQ(bignum_compare(ctx->normalised[0], m), 0);
    // mu = floor(b^2k / m) for k = 5 limbs.
    QString failure;
    // The dividend is 1 followed by 80 hexadecimal zeros, 2^320, which is b^10 for limbs of 32
    // bits.
    const auto mu = kavora::test::runCryptoOracle(
        "bignum_oracle.py",
        {"div 1" + std::string(80, '0') + " ffffffff00000000000000000000000000000001"}, &failure);
    ASSERT_TRUE(mu) << failure.toStdString();
    // Cloned because toHex() would otherwise use up the reference that the context keeps for its
    // reductions.
    EXPECT_EQ(toHex(ctx, bignum_clone(ctx, ctx->mu[0])), (*mu)[0]);

    // Selects the slot whose modulus the exponentiations below work with.
    ctx->current = 0;
    const std::string x = "123456789";
    EXPECT_EQ(toHex(ctx, bignum_mod_exp(ctx, fromHex(ctx, x), bignum_from_word(ctx, 0))), "1");
    EXPECT_EQ(toHex(ctx, bignum_mod_exp(ctx, fromHex(ctx, x), bignum_from_word(ctx, 1))), x);
    bignum_clear_modulus(ctx, 0);
    // Clearing the slot must have given up the modulus and the constants derived from it.
    EXPECT_EQ(ctx->in_use, 1);
    bignum_ctx_free(ctx);
}

// One operation of the differential test: the operands in hexadecimal and how to compute it here.
struct Op {
    std::string line;  // for the oracle
    // Returns lower-case digits without leading zeros, as the oracle prints them. It must leave
    // nothing behind in the context, which the next operation uses too.
    std::function<std::string(bignum_ctx*)> ours;
};

// The closures copy a and b, because they run long after the caller's strings are gone. The
// callers pass an a with at least as many limbs as b, and a may still be the smaller number.
void addArithmetic(std::vector<Op>& ops, const std::string& a, const std::string& b) {
    ops.push_back({"add " + a + " " + b, [=](bignum_ctx* c) {
                       return toHex(c, bignum_add(c, fromHex(c, a), fromHex(c, b)));
                   }});
    char limbs[16];
    // A wrapped difference depends on the width of a, so the oracle is told the limb count, in
    // hexadecimal like the operands: 64 limbs are written as 40.
    std::snprintf(limbs, sizeof limbs, "%x", limbsOf(a));
    ops.push_back({"sub " + a + " " + b + " " + limbs, [=](bignum_ctx* c) {
                       return toHex(c, bignum_sub(c, fromHex(c, a), fromHex(c, b), nullptr));
                   }});
    ops.push_back({"mul " + a + " " + b, [=](bignum_ctx* c) {
                       return toHex(c, bignum_mul(c, fromHex(c, a), fromHex(c, b)));
                   }});
    // Squaring has its own routine here but is checked as an ordinary product of a with itself.
    ops.push_back({"mul " + a + " " + a,
                   [=](bignum_ctx* c) { return toHex(c, bignum_square(c, fromHex(c, a))); }});
    ops.push_back({"div " + a + " " + b, [=](bignum_ctx* c) {
                       // The last argument 0 asks for the quotient; addModular() passes 1 to get
                       // the remainder.
                       return toHex(c, bignum_divide(c, fromHex(c, a), fromHex(c, b), 0));
                   }});
}

// x mod m by Barrett reduction (x below b^2k) or by long division (x above), and x^e mod m.
void addModular(std::vector<Op>& ops, const std::string& m, const std::string& x,
                const std::string& e) {
    // Puts m into slot 0 for the length of one computation. f has to return text, not a bignum, so
    // that its result no longer depends on the slot when that is cleared.
    auto withModulus = [m](bignum_ctx* c, auto&& f) {
        bignum_set_modulus(c, fromHex(c, m), 0);
        c->current = 0;
        std::string r = f();
        bignum_clear_modulus(c, 0);
        return r;
    };
    ops.push_back({"mod " + x + " " + m, [=](bignum_ctx* c) {
                       return withModulus(
                           c, [&] { return toHex(c, bignum_reduce(c, fromHex(c, x))); });
                   }});
    // The same question as before, answered by long division, so two routines are held to one
    // expected value.
    ops.push_back({"mod " + x + " " + m, [=](bignum_ctx* c) {
                       return withModulus(c, [&] {
                           return toHex(c, bignum_divide(c, fromHex(c, x), c->modulus[0], 1));
                       });
                   }});
    ops.push_back({"pow " + x + " " + e + " " + m, [=](bignum_ctx* c) {
                       return withModulus(c, [&] {
                           return toHex(c, bignum_mod_exp(c, fromHex(c, x), fromHex(c, e)));
                       });
                   }});
}

void runAgainstOracle(const std::vector<Op>& ops) {
    std::vector<std::string> lines;
    for (const Op& op : ops)
        lines.push_back(op.line);
    QString failure;
    const auto expected = kavora::test::runCryptoOracle("bignum_oracle.py", lines, &failure);
    ASSERT_TRUE(expected) << failure.toStdString();
    // Answers are matched by position, so a missing output line would pair the later operations
    // with the wrong results.
    ASSERT_EQ(expected->size(), ops.size());
    bignum_ctx* ctx = bignum_ctx_new();
    for (size_t i = 0; i < ops.size(); ++i) {
        SCOPED_TRACE(ops[i].line.substr(0, 200));
        EXPECT_EQ(ops[i].ours(ctx), (*expected)[i]);
        // Stops at the first leak: the count would stay too high and every later operation would
        // be blamed as well.
        ASSERT_EQ(ctx->in_use, 1) << "a value was not released";  // the radix stays
    }
    bignum_ctx_free(ctx);
}

// 33 and 65 bits spill a single bit into a new limb, while 64, 1024 and 2048 fill their limbs
// exactly.
const int kBitSizes[] = {33, 64, 65, 1024, 2048};

TEST(BignumDifferential, AddSubMulDivide) {
    Values values(20240607);
    std::vector<Op> ops;
    for (int bits : kBitSizes) {
        for (int i = 0; i < 12; ++i) {
            const int other = kBitSizes[values.next() % std::size(kBitSizes)];
            // The smaller of the two sizes goes to b, which keeps a at least as long. The next
            // call takes equal lengths, where the quotient is 0 or 1 and the difference may wrap.
            addArithmetic(ops, values.bits(bits), values.bits(std::min(bits, other)));
            addArithmetic(ops, values.bits(bits), values.bits(bits));
        }
        const int limbs = (bits + 31) / 32;
        // Divisors whose top limb is 1 or all ones, and dividends of all ones.
        for (uint32_t top : {1u, 0xFFFFFFFFu, 0x80000000u}) {
            const std::string divisor = topLimb(values, limbs, top);
            addArithmetic(ops, values.bits(2 * bits), divisor);
            // 16 digits per limb of the divisor make a dividend twice as long with every bit set.
            addArithmetic(ops, std::string(limbs * 16, 'f'), divisor);
            addArithmetic(ops, divisor, divisor);
        }
    }
    runAgainstOracle(ops);
}

TEST(BignumDifferential, ReductionAndExponentiation) {
    Values values(19700101);
    std::vector<Op> ops;
    for (int bits : kBitSizes) {
        const int limbs = (bits + 31) / 32;
        // Full-length exponents up to 1024 bits; longer ones add time, not cases.
        const int exponentBits = bits > 1024 ? 96 : bits;
        std::vector<std::string> moduli = {values.bits(bits), topLimb(values, limbs, 1),
                                           topLimb(values, limbs, 0xFFFFFFFF),
                                           topLimb(values, limbs, 2)};
        for (const std::string& m : moduli) {
            // With k limbs in m, limbs * 64 bits fill exactly 2k limbs, the most Barrett reduction
            // takes; 40 bits more need two further limbs. For 33 bits, k is 2 and the lengths are
            // 128 and 168 bits. Only the first round uses the long exponent.
            for (int i = 0; i < 3; ++i) {
                // Below b^2k (Barrett), and with more limbs than that (long division).
                addModular(ops, m, values.bits(limbs * 64),
                           values.bits(i == 0 ? exponentBits : 40));
                addModular(ops, m, values.bits(bits - 1), values.bits(17));
                addModular(ops, m, values.bits(limbs * 64 + 40), values.bits(9));
            }
            // The largest value Barrett reduction takes, and the modulus itself.
            addModular(ops, m, std::string(limbs * 16, 'f'), "10001");
            // Reducing the modulus by itself must give 0, not m.
            addModular(ops, m, m, "5");
        }
    }
    runAgainstOracle(ops);
}

TEST(BignumDifferential, ReductionThatNeedsTwoCorrections) {
    QFile file(kavora::test::testsSourceDir() + "/streamserver_crypto/barrett_cases.txt");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    std::vector<Op> ops;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.isEmpty() || line.startsWith('#')) continue;
        const QList<QByteArray> fields = line.split(' ');
        ASSERT_EQ(fields.size(), 2);
        // A line of the file holds the modulus and then x. With exponent 1 the power is again x
        // mod m.
        addModular(ops, fields[0].toStdString(), fields[1].toStdString(), "1");
    }
    // Four cases with three operations apiece; the count keeps the test from passing on a file
    // that lost its cases.
    ASSERT_EQ(ops.size(), 4u * 3);
    runAgainstOracle(ops);
}

TEST(BignumDifferential, ChineseRemainderExponent) {
    Values values(31337);
    struct Crt {
        std::string p, q, x, d;
    };
    std::vector<Crt> cases;
    for (int bits : {33, 64, 65, 1024}) {
        const int limbs = (bits + 31) / 32;
        for (int i = 0; i < 4; ++i) {
            // Odd and mostly coprime; p below q in half the cases, a small top limb in some.
            std::string p = values.bits(bits);
            // For 64 bits q gets 57, 71, 57 bits and, in the last round, three limbs with a top
            // limb of 1. The final digits 1 and 3 set below make both numbers odd.
            std::string q =
                i == 3 ? topLimb(values, limbs + 1, 1) : values.bits(bits + (i % 2 ? 7 : -7));
            p.back() = '1';
            q.back() = '3';
            cases.push_back({p, q, values.bits(2 * bits - 8), values.bits(bits)});
        }
    }
    std::vector<std::string> lines;
    // Asks for the inverse of q modulo p, which the recombination of the two halves needs.
    for (const Crt& c : cases)
        lines.push_back("inv " + c.q + " " + c.p);
    QString failure;
    const auto inverses = kavora::test::runCryptoOracle("bignum_oracle.py", lines, &failure);
    ASSERT_TRUE(inverses) << failure.toStdString();

    std::vector<Op> ops;
    for (size_t i = 0; i < cases.size(); ++i) {
        if ((*inverses)[i] == "-") continue;  // p and q share a factor
        const Crt c = cases[i];
        const std::string qInv = (*inverses)[i];
        // The product is wanted only as text for the oracle line, so its context can go before the
        // operation runs.
        bignum_ctx* scratch = bignum_ctx_new();
        const std::string n =
            toHex(scratch, bignum_mul(scratch, fromHex(scratch, c.p), fromHex(scratch, c.q)));
        bignum_ctx_free(scratch);
        // With coprime moduli x^d mod pq comes back from x^d mod p and x^d mod q.
        ops.push_back({"pow " + c.x + " " + c.d + " " + n, [=](bignum_ctx* ctx) {
                           bignum* p = fromHex(ctx, c.p);
                           bignum* q = fromHex(ctx, c.q);
                           // p belongs in slot 1 and q in slot 2. The slots take over both
                           // references, yet p and q are still passed to bignum_crt_exp() below,
                           // so they must not be cleared before it returns.
                           bignum_set_modulus(ctx, p, 1);
                           bignum_set_modulus(ctx, q, 2);
                           bignum* d = fromHex(ctx, c.d);
                           // d is passed as both exponents and inv once; pinned, they outlast the
                           // call and are released by hand afterwards. p and q are not prime in
                           // general, so d is used whole on both sides instead of being reduced
                           // modulo p - 1 and q - 1.
                           bignum_pin(d);
                           bignum* inv = fromHex(ctx, qInv);
                           bignum_pin(inv);
                           const std::string r =
                               toHex(ctx, bignum_crt_exp(ctx, fromHex(ctx, c.x), d, d, p, q, inv));
                           // The call works in two slots and must leave the first of them
                           // selected.
                           EXPECT_EQ(ctx->current, 1);
                           for (bignum* v : {d, inv}) {
                               bignum_unpin(v);
                               bignum_release(ctx, v);
                           }
                           bignum_clear_modulus(ctx, 1);
                           bignum_clear_modulus(ctx, 2);
                           return r;
                       }});
    }
    // Pairs with a common factor were skipped; at least 8 of the 16 must remain for the test to
    // mean something.
    ASSERT_GE(ops.size(), cases.size() / 2);
    runAgainstOracle(ops);
}

}  // namespace
