// MD5, SHA-1 and their HMACs against the published vectors; HTTP Digest responses against
// python3's hashlib; the Authorization header check; the nonce.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "CryptoOracle.h"
#include "streamserver/digest.h"
#include "streamserver/hmac.h"
#include "streamserver/md5.h"
#include "streamserver/sha1.h"

namespace {

// Compares hashes, HMACs and HTTP Digest values as lower-case hexadecimal text. Messages go into
// the hashes through start, feed and finish calls in pieces of several sizes, so partly filled
// blocks have to carry over between feeds. Responses are first compared with an oracle script; the
// verifier is then given headers built around a response computed by the same function. The nonce
// checks fill their buffers beforehand, which shows what the generator wrote and where it ended.
std::string toHex(const unsigned char* bytes, size_t n) {
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (size_t i = 0; i < n; ++i) {
        hex += kDigits[bytes[i] >> 4];
        hex += kDigits[bytes[i] & 15];
    }
    return hex;
}

// Fed in pieces of `piece` bytes, so that block boundaries fall inside feeds.
std::string md5Of(const std::string& text, size_t piece) {
    md5_ctx ctx;
    md5_start(&ctx);
    // piece must not be 0, or the loop would never advance. An empty text makes no feed at all, so
    // its vector covers a finish straight after the start.
    for (size_t at = 0; at < text.size(); at += piece) {
        // The last piece is cut to what is left: 26 bytes in pieces of 7 go in as 7, 7, 7 and 5.
        md5_feed(&ctx, text.data() + at, std::min(piece, text.size() - at));
    }
    unsigned char digest[16];
    md5_finish(digest, &ctx);
    return toHex(digest, 16);
}

// Works like md5Of() and has the same condition on piece, but the digest is 20 bytes long and so
// gives 40 digits.
std::string sha1Of(const std::string& text, size_t piece) {
    sha1_ctx ctx;
    sha1_start(&ctx);
    for (size_t at = 0; at < text.size(); at += piece) {
        sha1_feed(&ctx, text.data() + at, std::min(piece, text.size() - at));
    }
    unsigned char digest[20];
    sha1_finish(digest, &ctx);
    return toHex(digest, 20);
}

struct HashCase {
    // Owns its text, as one SHA-1 case is built at run time from a million characters.
    std::string text;
    const char* digest;
};

TEST(Md5, Rfc1321Vectors) {
    const HashCase cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"1234567890123456789012345678901234567890123456789012345678901234567890123456789"
         "0",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // With the 80-byte text, pieces of 7 put bytes 63 to 69 into the tenth feed, across the
        // block boundary at 64. A piece of 64 ends exactly on that boundary, and 1000 passes every
        // text here in a single feed.
        for (size_t piece : {size_t(1), size_t(7), size_t(64), size_t(1000)}) {
            EXPECT_EQ(md5Of(c.text, piece), c.digest);
        }
    }
}

TEST(Sha1, Fips180Vectors) {
    const HashCase cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        // 56 bytes: the length no longer fits the first block, finishing compresses two.
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    for (const auto& c : cases) {
        // Cut to 60 characters so that a failure does not print the million-character message.
        SCOPED_TRACE(c.text.substr(0, 60));
        // Pieces of 63 leave a block one byte short, so on the long message the next feed has to
        // complete that block and start another. Over a million bytes the gap moves through all
        // positions in the block.
        for (size_t piece : {size_t(1), size_t(63), size_t(64), size_t(1000)}) {
            EXPECT_EQ(sha1Of(c.text, piece), c.digest);
        }
    }
}

struct HmacCase {
    // A key of a single byte stands for that byte repeated to the digest length; other keys are
    // used as written.
    std::string key;
    std::string text;
    const char* md5;
    const char* sha1;
};

// RFC 2202; the keys of the first, third and fifth case are 16 bytes for MD5 and 20 for SHA-1.
TEST(Hmac, Rfc2202Vectors) {
    const HmacCase cases[] = {
        {"\x0b", "Hi There", "9294727a3638bb1c13f48ef8158bfc9d",
         "b617318655057264e28bc0b6fb378c8ef146be00"},
        {"Jefe", "what do ya want for nothing?", "750c783e6ab0b503eaa86e310a5db738",
         "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
        {"\xaa", std::string(50, '\xdd'), "56be34521d144c88dbb8c733f0e8b3f6",
         "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
        {"\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11\x12\x13\x14\x15"
         "\x16\x17\x18\x19",
         std::string(50, '\xcd'), "697eaf0aca3a3aea3a75164746ffaa79",
         "4c9007f4026250c6bc8414f9bf50c86c2d7235da"},
        {"\x0c", "Test With Truncation", "56461ef2342edc00f9bab995690efd4c",
         "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04"},
        // Keys longer than a block are hashed first.
        {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd", "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
        {std::string(80, '\xaa'),
         "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
         "6f630fad67cda0ee1fb1f562db3aa53e", "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Counted from 1, to match the case numbers of the RFC.
        SCOPED_TRACE(i + 1);
        const auto& c = cases[i];
        std::string md5Key = c.key;
        std::string sha1Key = c.key;
        // The first, third and fifth case arrive here with one byte: 0x0b becomes 16 bytes for MD5
        // and 20 for SHA-1. A key that really is one byte long therefore cannot be put into the
        // table.
        if (c.key.size() == 1) {
            md5Key = std::string(16, c.key[0]);
            sha1Key = std::string(20, c.key[0]);
        }
        const auto* text = reinterpret_cast<const unsigned char*>(c.text.data());
        unsigned char md5[16];
        // The message comes before the key in both HMAC calls. Both are pointers of the same type
        // with a length, so swapping them would compile and only give a wrong digest.
        hmac_md5(text, c.text.size(), reinterpret_cast<const unsigned char*>(md5Key.data()),
                 md5Key.size(), md5);
        EXPECT_EQ(toHex(md5, 16), c.md5);
        unsigned char sha1[20];
        hmac_sha1(text, c.text.size(), reinterpret_cast<const unsigned char*>(sha1Key.data()),
                  sha1Key.size(), sha1);
        EXPECT_EQ(toHex(sha1, 20), c.sha1);
    }
}

struct DigestFields {
    const char* user;
    const char* realm;
    const char* password;
    const char* nonce;
    const char* method;
    const char* uri;
};

// Hexadecimal keeps the oracle's line format intact whatever the field holds: commas, blanks,
// colons and non-ASCII bytes all become digits. An empty field becomes nothing between two commas.
std::string hexField(const char* text) {
    return toHex(reinterpret_cast<const unsigned char*>(text), std::strlen(text));
}

TEST(DigestResponse, MatchesHashlib) {
    const DigestFields cases[] = {
        {"user", "airplay", "pw", "0123456789abcdef0123456789abcdef", "OPTIONS", "*"},
        {"user", "airplay", "pw", "0123456789abcdef0123456789abcdef", "SETUP",
         "rtsp://192.168.1.20/3412"},
        {"", "airplay", "", "ffffffffffffffffffffffffffffffff", "ANNOUNCE", "/"},
        {"Ünïcode", "airplay", "päss wörd:with:colons", "n", "POST", "/fp-setup"},
    };
    std::vector<std::string> lines;
    for (const auto& c : cases) {
        // The order is the same as in the call to digest_compute_response() below: user, realm,
        // password, nonce, method, URI. Both sides hash the bytes of the source strings, so the
        // umlauts count with their encoded bytes.
        lines.push_back(hexField(c.user) + "," + hexField(c.realm) + "," + hexField(c.password) +
                        "," + hexField(c.nonce) + "," + hexField(c.method) + "," + hexField(c.uri));
    }
    QString failure;
    const auto expected = kavora::test::runCryptoOracle("digest_oracle.py", lines, &failure);
    ASSERT_TRUE(expected) << failure.toStdString();
    // The answers are read by index below, so there must be one for each case.
    ASSERT_EQ(expected->size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const auto& c = cases[i];
        // Room for 32 digits and the terminator. The zeros make the text end properly even if only
        // digits are written.
        char response[33] = {};
        digest_compute_response(c.user, c.realm, c.password, c.nonce, c.method, c.uri, response);
        EXPECT_EQ(std::string(response), (*expected)[i]);
    }
}

TEST(DigestVerify, AuthorizationHeaders) {
    const char* nonce = "5f2b0e2a7c1d4e6f8091a2b3c4d5e6f7";
    char good[33] = {};
    // Made with the realm, password, nonce, method and URI that digest_verify() gets below, so
    // this response is the one it has to accept.
    digest_compute_response("user", "airplay", "secret", nonce, "OPTIONS", "*", good);
    char wrongPassword[33] = {};
    // The password differs in the case of one letter only, which is enough to change the whole
    // response.
    digest_compute_response("user", "airplay", "Secret", nonce, "OPTIONS", "*", wrongPassword);
    std::string upper(good);
    // The cast is needed because std::toupper() is defined only for values of unsigned char and
    // EOF, while char may be negative.
    for (char& ch : upper)
        ch = char(std::toupper(static_cast<unsigned char>(ch)));
    const std::string n(nonce);
    const std::string r(good);

    struct Case {
        std::string header;
        // The exact return value of digest_verify(): 1 for accepted, 0 for refused.
        int valid;
        const char* why;
    };
    // From the wrong password to the empty response, a refused row departs from the first row in
    // one point, so the refusal can be put down to that point. In the row with two user names the
    // first is "other", which does not fit the response; it passes only because the second
    // replaces it.
    const Case cases[] = {
        {"Digest username=\"user\", realm=\"airplay\", nonce=\"" + n +
             "\", uri=\"*\", response=\"" + r + "\"",
         1, "a sender that knows the password"},
        {"Digest username=\"user\",realm=\"airplay\",nonce=\"" + n + "\",uri=\"*\",response=\"" +
             r + "\"",
         1, "no blanks after the commas"},
        {"Digest   username=\"user\"  , realm=\"airplay\", algorithm=MD5, nonce=\"" + n +
             "\", uri=\"*\", response=\"" + r + "\"  ",
         1, "unquoted parameters and extra blanks are ignored"},
        {"Digest username=\"other\", username=\"user\", realm=\"airplay\", nonce=\"" + n +
             "\", uri=\"*\", response=\"" + r + "\"",
         1, "a later parameter overrides an earlier one"},
        {"Digest username=\"user\", realm=\"airplay\", nonce=\"" + n +
             "\", uri=\"*\", response=\"" + wrongPassword + "\"",
         0, "a response made with another password"},
        {"digest username=\"user\", realm=\"airplay\", nonce=\"" + n +
             "\", uri=\"*\", response=\"" + r + "\"",
         0, "the scheme name in lower case"},
        {"Digest username=\"user\", realm=\"airplay\", nonce=\"" + n +
             "\", uri=\"*\", response=\"" + r,
         0, "the response lacks its closing quote"},
        {"Digest username=\"user\", realm=\"airplay\", nonce=\"" + n +
             "\", uri=\"*\", response=\"" + upper + "\"",
         0, "hexadecimal digits compare case-sensitively"},
        {"Digest username=\"user\", realm=\"other\", nonce=\"" + n + "\", uri=\"*\", response=\"" +
             r + "\"",
         0, "another realm"},
        {"Digest username=\"user\", realm=\"airplay\", nonce=\"00000000000000000000000000000000\", "
         "uri=\"*\", response=\"" +
             r + "\"",
         0, "another nonce"},
        {"Digest username=\"user\", realm=\"airplay\", nonce=\"" + n +
             "\", uri=\"/other\", response=\"" + r + "\"",
         0, "another URI"},
        {"Digest realm=\"airplay\", nonce=\"" + n + "\", uri=\"*\", response=\"" + r + "\"", 0,
         "no user name"},
        {"Digest username=\"user\", realm=\"airplay\", nonce=\"" + n +
             "\", uri=\"*\", response=\"\"",
         0, "an empty response"},
        {"Digest", 0, "the scheme alone"},
        {"", 0, "an empty header"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // The user name is not among the arguments: it is taken from the header, which is why a
        // header without one cannot be accepted.
        EXPECT_EQ(digest_verify("airplay", "secret", nonce, "OPTIONS", "*", c.header.c_str()),
                  c.valid);
    }
    // A null header, as for a request that carries none, counts as refused.
    EXPECT_EQ(digest_verify("airplay", "secret", nonce, "OPTIONS", "*", nullptr), 0);
}

TEST(DigestNonce, FreshLowerCaseHex) {
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i) {
        char nonce[33];
        // 'x' is no hexadecimal digit, so a position left unwritten would fail the digit check,
        // and the terminator must come from the call itself.
        std::memset(nonce, 'x', sizeof nonce);
        digest_new_nonce(nonce, sizeof nonce);
        // Ends the test on a wrong length, before the text is examined further and added to the
        // set.
        ASSERT_EQ(std::strlen(nonce), 32u);
        EXPECT_EQ(std::strspn(nonce, "0123456789abcdef"), 32u) << nonce;
        // The set drops duplicates, so its size falls below 64 as soon as two nonces are equal.
        seen.insert(nonce);
    }
    // Random, not from the clock: nonces made at once all differ.
    EXPECT_EQ(seen.size(), 64u);

    char shortField[10];
    std::memset(shortField, 'x', sizeof shortField);
    // A field too small for 32 digits gets as many as fit before the terminator: 9 in 10 bytes.
    digest_new_nonce(shortField, sizeof shortField);
    EXPECT_EQ(std::strlen(shortField), 9u);

    char wideField[48];
    std::memset(wideField, 'x', sizeof wideField);
    // A larger field does not get a longer nonce: it stays at 32 digits.
    digest_new_nonce(wideField, sizeof wideField);
    EXPECT_EQ(std::strlen(wideField), 32u);
    // Starts at the terminator and runs to the end, so all 16 bytes after the digits must have
    // been cleared from 'x' to zero.
    for (size_t i = 32; i < sizeof wideField; ++i)
        EXPECT_EQ(wideField[i], '\0');
}

}  // namespace
