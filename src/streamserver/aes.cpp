/*
 * Implements the AES block cipher and chains it over whole buffers in CBC mode. The substitution
 * tables are computed at compile time from field arithmetic. aes_key_setup must run first, since
 * it fills the round keys and the chaining block that the CBC functions use; decryption also needs
 * aes_key_invert once after each setup. Each CBC call updates the chaining block in the context,
 * so calls must follow the order of the stream.
 */
#include "streamserver/aes.h"

#include <array>
#include <cstring>

namespace {

using Table = std::array<uint8_t, 256>;

// Multiplies by x in the field: when the top bit is shifted out, 0x1b folds it back in. So 0x57
// gives 0xae, and 0xae gives 0x47.
constexpr uint8_t xtime(uint8_t a) {
    return static_cast<uint8_t>((a << 1) ^ ((a & 0x80) ? 0x1b : 0x00));
}

// Multiplication in GF(2^8) modulo x^8 + x^4 + x^3 + x + 1.
constexpr uint8_t mul(uint8_t a, uint8_t b) {
    // Shift and add, with XOR as the addition: a doubles while the bits of b are used up.
    // mul(0x57, 3) is 0x57 ^ 0xae = 0xf9.
    uint8_t product = 0;
    while (b) {
        if (b & 1) product ^= a;
        a = xtime(a);
        b >>= 1;
    }
    return product;
}

// n must be 1 to 7 here; the cast drops the bits shifted above the byte, which the right shift has
// already brought round.
constexpr uint8_t rotl8(uint8_t v, int n) {
    return static_cast<uint8_t>((v << n) | (v >> (8 - n)));
}

// The S-box as the standard defines it: the multiplicative inverse (0 for 0), then the affine
// transformation. Inverses come from the powers of the generator 3.
constexpr Table makeSbox() {
    Table power{}, logarithm{};
    uint8_t p = 1;
    // The powers of 3 repeat after 255 steps, so this visits each nonzero byte once and leaves
    // power[255] unset.
    for (int i = 0; i < 255; ++i) {
        power[i] = p;
        logarithm[p] = static_cast<uint8_t>(i);
        p = mul(p, 3);
    }
    Table box{};
    for (int a = 0; a < 256; ++a) {
        // The inverse of 3^k is 3^(255 - k). The remainder matters for a = 1, whose logarithm 0
        // would otherwise index the unset power[255]. For 0x53 the inverse is 0xca, which the next
        // step turns into 0xed.
        const uint8_t inverse = a == 0 ? 0 : power[(255 - logarithm[a]) % 255];
        box[a] = static_cast<uint8_t>(inverse ^ rotl8(inverse, 1) ^ rotl8(inverse, 2) ^
                                      rotl8(inverse, 3) ^ rotl8(inverse, 4) ^ 0x63);
    }
    return box;
}

// Works because the S-box is a permutation: each output occurs once, so every entry gets filled.
constexpr Table makeInverse(const Table& box) {
    Table inverse{};
    for (int a = 0; a < 256; ++a)
        inverse[box[a]] = static_cast<uint8_t>(a);
    return inverse;
}

constexpr Table kSbox = makeSbox();
constexpr Table kInvSbox = makeInverse(kSbox);
// Stops the build if the table generation breaks; entry 0x00 covers the special case without an
// inverse.
static_assert(kSbox[0x00] == 0x63 && kSbox[0x53] == 0xed && kSbox[0xff] == 0x16);

// The state is 16 bytes, column by column: byte r of column c at 4c + r.
using State = uint8_t[16];

// Takes four words, one per column, with the top byte going to row 0 to match the big-endian
// schedule.
void addRoundKey(State s, const uint32_t* words) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            s[4 * c + r] ^= static_cast<uint8_t>(words[c] >> (24 - 8 * r));
}

void subBytes(State s, const Table& box) {
    for (int i = 0; i < 16; ++i)
        s[i] = box[s[i]];
}

// Row r moves r places left (right for the inverse).
void shiftRows(State s, bool inverse) {
    // A separate copy is needed, since moving bytes in place would overwrite some before they are
    // read.
    State t;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            // Adding 4 keeps the remainder from going negative. For row 1, column 0 reads column 1
            // forwards and column 3 in the inverse.
            const int from = inverse ? (c - r + 4) % 4 : (c + r) % 4;
            t[4 * c + r] = s[4 * from + r];
        }
    std::memcpy(s, t, sizeof t);
}

// The four inputs are copied first because each output byte depends on all of them.
void mixColumn(uint8_t* col) {
    const uint8_t a0 = col[0], a1 = col[1], a2 = col[2], a3 = col[3];
    col[0] = static_cast<uint8_t>(mul(a0, 2) ^ mul(a1, 3) ^ a2 ^ a3);
    col[1] = static_cast<uint8_t>(a0 ^ mul(a1, 2) ^ mul(a2, 3) ^ a3);
    col[2] = static_cast<uint8_t>(a0 ^ a1 ^ mul(a2, 2) ^ mul(a3, 3));
    col[3] = static_cast<uint8_t>(mul(a0, 3) ^ a1 ^ a2 ^ mul(a3, 2));
}

// Multiplies by the inverse of mixColumn's matrix, so applying it to that function's result
// restores the column.
void invMixColumn(uint8_t* col) {
    const uint8_t a0 = col[0], a1 = col[1], a2 = col[2], a3 = col[3];
    col[0] = static_cast<uint8_t>(mul(a0, 14) ^ mul(a1, 11) ^ mul(a2, 13) ^ mul(a3, 9));
    col[1] = static_cast<uint8_t>(mul(a0, 9) ^ mul(a1, 14) ^ mul(a2, 11) ^ mul(a3, 13));
    col[2] = static_cast<uint8_t>(mul(a0, 13) ^ mul(a1, 9) ^ mul(a2, 14) ^ mul(a3, 11));
    col[3] = static_cast<uint8_t>(mul(a0, 11) ^ mul(a1, 13) ^ mul(a2, 9) ^ mul(a3, 14));
}

uint32_t subWord(uint32_t w) {
    return uint32_t(kSbox[w >> 24]) << 24 | uint32_t(kSbox[(w >> 16) & 0xff]) << 16 |
           uint32_t(kSbox[(w >> 8) & 0xff]) << 8 | uint32_t(kSbox[w & 0xff]);
}

void encryptBlock(const aes_ctx* ctx, State s) {
    addRoundKey(s, ctx->round_keys);
    for (int round = 1; round <= ctx->rounds; ++round) {
        subBytes(s, kSbox);
        shiftRows(s, false);
        // The last round has no column mixing, and decryptBlock skips it for round 0 to match.
        if (round != ctx->rounds)
            for (int c = 0; c < 4; ++c)
                mixColumn(s + 4 * c);
        addRoundKey(s, ctx->round_keys + 4 * round);
    }
}

// The equivalent inverse cipher: the same order of steps as encryption, with the inverted
// schedule of aes_key_invert.
void decryptBlock(const aes_ctx* ctx, State s) {
    addRoundKey(s, ctx->round_keys + 4 * ctx->rounds);
    for (int round = ctx->rounds - 1; round >= 0; --round) {
        subBytes(s, kInvSbox);
        shiftRows(s, true);
        // Mixing before the key is added is correct only because aes_key_invert has passed the
        // same round keys through invMixColumn; the mixing is linear over XOR.
        if (round != 0)
            for (int c = 0; c < 4; ++c)
                invMixColumn(s + 4 * c);
        addRoundKey(s, ctx->round_keys + 4 * round);
    }
}

}  // namespace

void aes_key_setup(aes_ctx* ctx, const uint8_t* key, const uint8_t* iv, int mode) {
    int keyWords;
    if (mode == AES_MODE_128) {
        keyWords = 4;
    } else if (mode == AES_MODE_256) {
        keyWords = 8;
    } else {
        return;
    }
    ctx->key_words = static_cast<uint16_t>(keyWords);
    ctx->rounds = static_cast<uint16_t>(keyWords + 6);
    // 44 words for AES-128 and 60 for AES-256, both within round_keys.
    const int total = 4 * (ctx->rounds + 1);
    for (int i = 0; i < keyWords; ++i)
        ctx->round_keys[i] = uint32_t(key[4 * i]) << 24 | uint32_t(key[4 * i + 1]) << 16 |
                             uint32_t(key[4 * i + 2]) << 8 | uint32_t(key[4 * i + 3]);
    uint8_t rcon = 0x01;
    for (int i = keyWords; i < total; ++i) {
        uint32_t temp = ctx->round_keys[i - 1];
        if (i % keyWords == 0) {
            // The first word of each key-length group is rotated left by one byte and substituted,
            // then the round constant goes into its top byte.
            temp = subWord(temp << 8 | temp >> 24) ^ (uint32_t(rcon) << 24);
            rcon = xtime(rcon);
        } else if (keyWords > 6 && i % keyWords == 4) {
            // Only AES-256 gets here, for the middle word of each group of eight, such as word 12.
            temp = subWord(temp);
        }
        ctx->round_keys[i] = ctx->round_keys[i - keyWords] ^ temp;
    }
    std::memcpy(ctx->iv, iv, sizeof ctx->iv);
}

void aes_key_invert(aes_ctx* ctx) {
    // The first and last round keys stay as they are, so AES-128 changes words 4 to 39. A second
    // call would transform them again and spoil decryption.
    for (int i = 4; i < 4 * ctx->rounds; ++i) {
        uint32_t& w = ctx->round_keys[i];
        uint8_t col[4] = {uint8_t(w >> 24), uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w)};
        invMixColumn(col);
        w = uint32_t(col[0]) << 24 | uint32_t(col[1]) << 16 | uint32_t(col[2]) << 8 | col[3];
    }
}

void aes_cbc_encrypt(aes_ctx* ctx, const uint8_t* in, uint8_t* out, size_t length) {
    // A length of 40 processes 32 bytes, and one below 16 changes nothing, not even the chaining
    // block.
    for (size_t offset = 0; offset + 16 <= length; offset += 16) {
        State s;
        for (int i = 0; i < 16; ++i)
            s[i] = static_cast<uint8_t>(in[offset + i] ^ ctx->iv[i]);
        encryptBlock(ctx, s);
        std::memcpy(out + offset, s, 16);
        std::memcpy(ctx->iv, s, 16);
    }
}

void aes_cbc_decrypt(aes_ctx* ctx, const uint8_t* in, uint8_t* out, size_t length) {
    for (size_t offset = 0; offset + 16 <= length; offset += 16) {
        State s;
        uint8_t cipher[16];
        std::memcpy(cipher, in + offset, 16);  // before the output may overwrite it
        std::memcpy(s, cipher, 16);
        decryptBlock(ctx, s);
        // The XOR needs the previous ciphertext block, so the chaining block is replaced only
        // afterwards.
        for (int i = 0; i < 16; ++i)
            out[offset + i] = static_cast<uint8_t>(s[i] ^ ctx->iv[i]);
        std::memcpy(ctx->iv, cipher, 16);
    }
}
