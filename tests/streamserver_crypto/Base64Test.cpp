// The base64 codec: sizes, encoding against Qt's encoder, and every decoding result code.
#include <gtest/gtest.h>

#include <QByteArray>
#include <cstdlib>
#include <random>
#include <string>

#include "streamserver/b64_codec.h"

namespace {

// Checks decoding, encoding and custom alphabets of a base64 codec. The decoding helper turns both
// outcomes into one string, quoted bytes or a bare negative code, so one table row can state what
// three codecs with different flags must answer. The encoding test compares with Qt and then sends
// the text back through the same helper, which makes it a round trip as well. The codecs of a test
// sit in one object whose destructor frees them, also when an assertion leaves the test early.
struct Codecs {
    b64_codec* padded = b64_codec_new(nullptr, true, false);
    b64_codec* unpadded = b64_codec_new(nullptr, false, false);   // as the key's
    b64_codec* whitespace = b64_codec_new(nullptr, false, true);  // as the PEM reader's
    ~Codecs() {
        b64_codec_free(padded);
        b64_codec_free(unpadded);
        b64_codec_free(whitespace);
    }
};

// The decoded bytes as text, or the result code.
std::string decode(b64_codec* codec, const std::string& text) {
    unsigned char* out = nullptr;
    const int n = b64_decode(codec, &out, text.data(), text.size());
    // Errors are the negative results. The quotes added below keep the two outcomes apart: the
    // bytes "-3" would come back in quotes, the code -3 without.
    if (n < 0) return std::to_string(n);
    // The length comes from n, so decoded NUL bytes survive; the random bytes of the encoding test
    // need that.
    std::string bytes(reinterpret_cast<char*>(out), size_t(n));
    std::free(out);
    return "'" + bytes + "'";
}

TEST(Base64, Decoding) {
    Codecs codecs;
    struct Case {
        const char* text;
        const char* padded;
        const char* unpadded;
        const char* whitespace;
        const char* why;
    };
    // The expected codes show that the length is judged before the characters. "QU JD" has 5
    // characters, so the padded codec answers -3 and the unpadded one -2 (5 % 4 = 1), while "QUJD
    // QUI" has 8 and gets as far as the blank, -5.
    const Case cases[] = {
        {"", "''", "''", "''", "the empty text"},
        {"QUJD", "'ABC'", "'ABC'", "'ABC'", ""},
        {"QUI=", "'AB'", "'AB'", "'AB'", ""},
        {"QQ==", "'A'", "'A'", "'A'", ""},
        {"QUI", "-3", "'AB'", "'AB'", "missing padding only without the padding flag"},
        {"QQ", "-3", "'A'", "'A'", ""},
        {"QQ=", "-3", "'A'", "'A'", "padding completed"},
        {"Q", "-3", "-2", "-2", "one character left over"},
        {"QUJDQ", "-3", "-2", "-2", ""},
        {"QQ==QUJD", "-7", "-7", "-7", "padding in the middle"},
        {"QQ=A", "-7", "-7", "-7", "a group that ends early but not with padding"},
        {"Q===", "-6", "-6", "-6", "\"=\" second in a group"},
        {"=QUJ", "-6", "-6", "-6", "\"=\" first in a group"},
        {"QU!D", "-5", "-5", "-5", "outside the alphabet"},
        {"QU JD", "-3", "-2", "'ABC'", "a blank inside: only the PEM codec drops it"},
        {"QUJD QUI", "-5", "-5", "'ABCAB'", "the key's codec refuses white space"},
        {"QUJD\r\nQUJD\n", "-3", "-5", "'ABCABC'", "line breaks"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + c.why);
        EXPECT_EQ(decode(codecs.padded, c.text), c.padded);
        EXPECT_EQ(decode(codecs.unpadded, c.text), c.unpadded);
        EXPECT_EQ(decode(codecs.whitespace, c.text), c.whitespace);
    }
    // The explicit length 4 is needed, as a plain C string would end after "QU".
    EXPECT_EQ(decode(codecs.unpadded, std::string("QU\0D", 4)), "-5");  // a NUL is no letter
}

TEST(Base64, EncodingMatchesQt) {
    Codecs codecs;
    std::mt19937 random(7);
    for (size_t n = 0; n < 70; ++n) {
        SCOPED_TRACE(n);
        std::string bytes(n, '\0');
        for (char& b : bytes)
            b = char(random());
        const QByteArray qt = QByteArray::fromStdString(bytes).toBase64();
        for (b64_codec* codec : {codecs.padded, codecs.unpadded}) {
            const size_t size = b64_encoded_size(codec, n);
            // The '#' filling makes the terminator check below meaningful: the NUL can only come
            // from the encoder.
            std::string out(size + 8, '#');
            const size_t written = b64_encode(
                codec, out.data(), reinterpret_cast<const unsigned char*>(bytes.data()), n);
            EXPECT_EQ(written + 1, size);  // the size counts the NUL and nothing more
            EXPECT_EQ(out[written], '\0');
            const QByteArray expected =
                codec->padding ? qt : QByteArray(qt).replace('=', QByteArray());
            EXPECT_EQ(QByteArray(out.data(), qsizetype(written)), expected);
            EXPECT_EQ(decode(codec, out.substr(0, written)), "'" + bytes + "'");
        }
    }
    // 256 bytes are 85 groups of three and one byte over: 85 * 4 + 2 = 342 characters, plus the
    // NUL.
    EXPECT_EQ(b64_encoded_size(codecs.unpadded, 256), 343u);  // a 2048-bit signature
}

TEST(Base64, Alphabets) {
    EXPECT_EQ(b64_codec_new("ABC", false, false), nullptr);
    EXPECT_EQ(b64_codec_new(
                  "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+=", false, false),
              nullptr);
    EXPECT_EQ(b64_codec_new("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+\n",
                            false, false),
              nullptr);
    b64_codec* url = b64_codec_new(
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_", false, false);
    ASSERT_NE(url, nullptr);
    // The bits 11111011 11111111 split into 62, 63 and, filled up with two zero bits, 60. That
    // gives '-', '_' and '8', so both letters that differ from the standard alphabet occur.
    const unsigned char bytes[] = {0xFB, 0xFF};
    char out[8];
    b64_encode(url, out, bytes, 2);
    EXPECT_STREQ(out, "-_8");
    EXPECT_EQ(decode(url, "-_8"), std::string("'\xFB\xFF'"));
    EXPECT_EQ(decode(url, "+/8"), "-5");
    b64_codec_free(url);
}

}  // namespace
