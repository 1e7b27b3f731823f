#include "streamserver/b64_codec.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr char kStandard[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Both markers lie outside 0 to 63, so one table lookup tells digits, padding and foreign
// characters apart.
constexpr unsigned char kOutside = 0x80;
constexpr unsigned char kPad = 64;

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

void fillReverse(b64_codec* codec) {
    std::memset(codec->reverse, kOutside, sizeof codec->reverse);
    for (int i = 0; i < 64; ++i)
        codec->reverse[static_cast<unsigned char>(codec->alphabet[i])] = i;
    codec->reverse[static_cast<unsigned char>('=')] = kPad;
    codec->reverse_filled = true;
}

}  // namespace

b64_codec* b64_codec_new(const char* alphabet, bool padding, bool skipWhitespace) {
    if (!alphabet) alphabet = kStandard;
    if (std::strlen(alphabet) != 64 || std::strpbrk(alphabet, "=\r\n")) return nullptr;
    auto* codec = new b64_codec{};
    std::memcpy(codec->alphabet, alphabet, 65);
    codec->padding = padding;
    codec->skip_whitespace = skipWhitespace;
    return codec;
}

void b64_codec_free(b64_codec* codec) {
    delete codec;
}

size_t b64_encoded_size(const b64_codec* codec, size_t n) {
    if (codec->padding) return 4 * ((n + 2) / 3) + 1;
    // One left-over byte needs two characters and two need three: 4 bytes take 4 + 2 + 1 = 7,
    // against 9 with padding.
    static const size_t kTail[3] = {0, 2, 3};
    return 4 * (n / 3) + kTail[n % 3] + 1;
}

size_t b64_encode(const b64_codec* codec, char* out, const unsigned char* bytes, size_t n) {
    const char* a = codec->alphabet;
    size_t o = 0;
    size_t i = 0;
    for (; i + 3 <= n; i += 3) {
        const unsigned group =
            unsigned(bytes[i]) << 16 | unsigned(bytes[i + 1]) << 8 | bytes[i + 2];
        out[o++] = a[group >> 18];
        out[o++] = a[group >> 12 & 63];
        out[o++] = a[group >> 6 & 63];
        out[o++] = a[group & 63];
    }
    if (n - i == 1) {
        const unsigned group = unsigned(bytes[i]) << 16;
        out[o++] = a[group >> 18];
        out[o++] = a[group >> 12 & 63];
        if (codec->padding) {
            out[o++] = '=';
            out[o++] = '=';
        }
    } else if (n - i == 2) {
        const unsigned group = unsigned(bytes[i]) << 16 | unsigned(bytes[i + 1]) << 8;
        out[o++] = a[group >> 18];
        out[o++] = a[group >> 12 & 63];
        out[o++] = a[group >> 6 & 63];
        if (codec->padding) out[o++] = '=';
    }
    out[o] = '\0';
    return o;
}

int b64_decode(b64_codec* codec, unsigned char** out, const char* text, size_t length) {
    if (!codec->reverse_filled) fillReverse(codec);
    // The text may be a private key: the working copy is wiped on every path.
    std::string work;
    // Room for two added "=" is reserved at once, so the string never moves while it is filled; a
    // reallocation would free an old copy that Wipe could not reach.
    work.reserve(length + 2);
    struct Wipe {
        std::string& text;
        ~Wipe() { explicit_bzero(text.data(), text.capacity()); }
    } wipe{work};
    for (size_t i = 0; i < length; ++i) {
        if (codec->skip_whitespace && isSpace(text[i])) continue;
        work.push_back(text[i]);
    }
    if (!codec->padding) {
        switch (work.size() % 4) {
            case 1:
                // A single spare character carries 6 bits, too few for a byte.
                return B64_LENGTH_ONE_MOD_FOUR;
            case 2:
                work += "==";
                break;
            case 3:
                work += "=";
                break;
        }
    }
    if (work.size() % 4 != 0) return B64_LENGTH_NOT_GROUPS;
    if (work.size() / 4 * 3 > size_t(INT32_MAX)) return B64_NO_MEMORY;
    // The byte count that the ending announces: 3 for TWFu, 2 for TWE= and 1 for TQ==.
    size_t expected = work.size() / 4 * 3;
    if (work.size() >= 2 && work.compare(work.size() - 2, 2, "==") == 0) {
        expected -= 2;
    } else if (!work.empty() && work.back() == '=') {
        expected -= 1;
    }

    // The extra byte keeps the request above zero, so empty text returns 0 together with a buffer
    // that still has to be freed.
    auto* bytes = static_cast<unsigned char*>(std::malloc(work.size() / 4 * 3 + 1));
    if (!bytes) return B64_NO_MEMORY_OUT;
    size_t produced = 0;
    for (size_t g = 0; g < work.size(); g += 4) {
        unsigned char v[4];
        for (int i = 0; i < 4; ++i)
            v[i] = codec->reverse[static_cast<unsigned char>(work[g + i])];
        for (int i = 0; i < 4; ++i) {
            if (v[i] == kOutside) {
                explicit_bzero(bytes, produced);
                std::free(bytes);
                return B64_BAD_CHARACTER;
            }
        }
        if (v[0] == kPad || v[1] == kPad) {
            explicit_bzero(bytes, produced);
            std::free(bytes);
            return B64_MISPLACED_PADDING;
        }
        // TWFu gives the digits 19, 22, 5 and 46, and so 76 | 1 = 77, 96 | 1 = 97 and 64 | 46 =
        // 110; the casts drop the bits an earlier byte has used.
        bytes[produced++] = static_cast<unsigned char>(v[0] << 2 | v[1] >> 4);
        if (v[2] == kPad) continue;
        bytes[produced++] = static_cast<unsigned char>(v[1] << 4 | v[2] >> 2);
        if (v[3] == kPad) continue;
        bytes[produced++] = static_cast<unsigned char>(v[2] << 6 | v[3]);
    }
    // Catches padding before the end: TQ==TWFu announces 6 bytes but yields 1 + 3 = 4.
    if (produced != expected) {
        explicit_bzero(bytes, produced);
        std::free(bytes);
        return B64_WRONG_COUNT;
    }
    *out = bytes;
    return int(produced);
}
