#pragma once
// Base64 with a chosen alphabet. Without the padding flag "=" is not written and missing padding
// is accepted on input; the skip-whitespace flag drops white space before decoding.
#include <cstddef>

struct b64_codec {
    char alphabet[65];
    unsigned char reverse[256];  // 0x80 outside the alphabet, 64 for "="
    bool reverse_filled;
    bool padding;
    bool skip_whitespace;
};

// The standard alphabet when `alphabet` is null; else exactly 64 characters without "=", CR or LF.
// Null for any other alphabet.
b64_codec* b64_codec_new(const char* alphabet, bool padding, bool skipWhitespace);
void b64_codec_free(b64_codec* codec);

// The buffer size for encoding n bytes, terminating NUL included.
size_t b64_encoded_size(const b64_codec* codec, size_t n);
// Writes the encoding of n bytes and a NUL; returns the characters written.
size_t b64_encode(const b64_codec* codec, char* out, const unsigned char* bytes, size_t n);

enum {
    B64_NO_MEMORY = -1,
    B64_LENGTH_ONE_MOD_FOUR = -2,  // without padding, a length of 1 modulo 4
    B64_LENGTH_NOT_GROUPS = -3,    // not whole groups of four after padding
    B64_NO_MEMORY_OUT = -4,
    B64_BAD_CHARACTER = -5,      // outside the alphabet
    B64_MISPLACED_PADDING = -6,  // "=" first or second in a group
    B64_WRONG_COUNT = -7,        // the bytes decoded differ from what length and padding announce
};

// Decodes `length` characters of `text`; returns the byte count and hands out a new buffer
// (std::free it), or a negative B64_ code with nothing handed out.
int b64_decode(b64_codec* codec, unsigned char** out, const char* text, size_t length);
