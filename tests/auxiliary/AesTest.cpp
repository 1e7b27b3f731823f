// AES-CBC against the published examples of the cipher and the mode, and against openssl.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QRandomGenerator>
#include <cstring>

#include "streamserver/aes.h"
#include "support/TestUtil.h"

using namespace kavora;

namespace {

// Runs the cipher's C functions through small QByteArray helpers and compares the results with
// fixed vectors and with the openssl program. setUp() makes a context for one direction, and
// encrypt() and decrypt() take it by reference because each call leaves the chaining block in it
// for the next. A context that has been used therefore no longer starts from the original IV, so
// the tests build a fresh one for each independent run.
const uint8_t* bytes(const QByteArray& b) {
    return reinterpret_cast<const uint8_t*>(b.constData());
}

// Any length other than 32 selects AES-128, so callers must pass a key of 16 or 32 bytes.
int modeFor(const QByteArray& key) {
    return key.size() == 32 ? AES_MODE_256 : AES_MODE_128;
}

aes_ctx setUp(const QByteArray& key, const QByteArray& iv, bool forDecryption) {
    aes_ctx ctx{};
    aes_key_setup(&ctx, bytes(key), bytes(iv), modeFor(key));
    // Inversion works on the key schedule already expanded in the context, so it has to follow the
    // setup. An inverted context is for decrypt() only.
    if (forDecryption) aes_key_invert(&ctx);
    return ctx;
}

QByteArray encrypt(aes_ctx& ctx, const QByteArray& in) {
    // The output is as long as the input and starts as zeros, so the bytes of a partial last block
    // would come back as zeros.
    QByteArray out(in.size(), '\0');
    aes_cbc_encrypt(&ctx, bytes(in), reinterpret_cast<uint8_t*>(out.data()), size_t(in.size()));
    return out;
}

QByteArray decrypt(aes_ctx& ctx, const QByteArray& in) {
    QByteArray out(in.size(), '\0');
    aes_cbc_decrypt(&ctx, bytes(in), reinterpret_cast<uint8_t*>(out.data()), size_t(in.size()));
    return out;
}

// All fields but the name are hex. The key's length also picks the mode: 32 digits for AES-128, 64
// for AES-256.
struct Vector {
    const char* name;
    const char* key;
    const char* iv;
    const char* plain;
    const char* cipher;
};

const QByteArray kZeroIv(16, '\0');

// One block with a zero IV is the bare cipher: the examples of the cipher's standard (its
// appendix C), and the CBC examples of the modes' recommendation (F.2.1 and F.2.5).
const Vector kVectors[] = {
    {"AES-128 example", "000102030405060708090a0b0c0d0e0f", "00000000000000000000000000000000",
     "00112233445566778899aabbccddeeff", "69c4e0d86a7b0430d8cdb78070b4c55a"},
    {"AES-256 example", "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
     "00000000000000000000000000000000", "00112233445566778899aabbccddeeff",
     "8ea2b7ca516745bfeafc49904b496089"},
    {"CBC-AES128", "2b7e151628aed2a6abf7158809cf4f3c", "000102030405060708090a0b0c0d0e0f",
     "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
     "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710",
     "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
     "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7"},
    {"CBC-AES256", "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
     "000102030405060708090a0b0c0d0e0f",
     "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
     "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710",
     "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
     "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b"},
};

}  // namespace

TEST(AesCbc, PublishedExamplesBothWaysInOneCallAndInPieces) {
    for (const Vector& v : kVectors) {
        SCOPED_TRACE(v.name);
        const QByteArray key = QByteArray::fromHex(v.key), iv = QByteArray::fromHex(v.iv);
        const QByteArray plain = QByteArray::fromHex(v.plain);
        const QByteArray cipher = QByteArray::fromHex(v.cipher);

        aes_ctx enc = setUp(key, iv, false);
        EXPECT_EQ(encrypt(enc, plain).toHex(), cipher.toHex());
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(enc.iv), 16).toHex(),
                  cipher.right(16).toHex());  // the last block chains on
        // A second context, since encrypting has replaced the IV in the first one.
        aes_ctx dec = setUp(key, iv, true);
        EXPECT_EQ(decrypt(dec, cipher).toHex(), plain.toHex());

        // Block by block, each call continuing from the one before.
        aes_ctx encInPieces = setUp(key, iv, false);
        aes_ctx decInPieces = setUp(key, iv, true);
        QByteArray pieces, back;
        // The one-block examples pass here once, the 64-byte CBC examples four times. From the
        // second pass on, the result is right only if the context kept the previous ciphertext
        // block; starting again from the IV would change every later block.
        for (qsizetype at = 0; at < plain.size(); at += 16) {
            pieces += encrypt(encInPieces, plain.mid(at, 16));
            back += decrypt(decInPieces, cipher.mid(at, 16));
        }
        EXPECT_EQ(pieces.toHex(), cipher.toHex());
        EXPECT_EQ(back.toHex(), plain.toHex());
    }
}

// Twenty bytes are one whole block and four bytes over. Each call is told 20, and must process 16
// and leave the last four bytes of the output as they were.
TEST(AesCbc, OnlyWholeBlocksAreProcessedInPlaceOrNot) {
    const QByteArray key = QByteArray::fromHex("2b7e151628aed2a6abf7158809cf4f3c");
    const QByteArray iv = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");
    const QByteArray plain = QByteArray("twenty bytes of it!!");
    ASSERT_EQ(plain.size(), 20);

    aes_ctx enc = setUp(key, iv, false);
    // Filled with a marker rather than zeros, so that a write into the last four bytes would show.
    QByteArray out(20, '\x5a');
    aes_cbc_encrypt(&enc, bytes(plain), reinterpret_cast<uint8_t*>(out.data()), 20);
    EXPECT_EQ(out.right(4), QByteArray(4, '\x5a'));  // the partial block is not written

    aes_ctx dec = setUp(key, iv, true);
    QByteArray inPlace = out;
    aes_cbc_decrypt(&dec, bytes(inPlace), reinterpret_cast<uint8_t*>(inPlace.data()), 20);
    EXPECT_EQ(inPlace.left(16), plain.left(16));
    // These are still the marker bytes, carried over from out and not decrypted.
    EXPECT_EQ(inPlace.right(4), QByteArray(4, '\x5a'));

    aes_ctx again = setUp(key, iv, false);
    QByteArray sameBuffer = plain;
    aes_cbc_encrypt(&again, bytes(sameBuffer), reinterpret_cast<uint8_t*>(sameBuffer.data()), 20);
    EXPECT_EQ(sameBuffer.left(16), out.left(16));
    // Here the tail was never the marker but the text itself, "it!!", and it must survive
    // unencrypted.
    EXPECT_EQ(sameBuffer.right(4), plain.right(4));
}

TEST(AesCbc, AnUnknownModeLeavesTheContextAlone) {
    aes_ctx ctx;
    // A known pattern in every byte lets the comparison below notice a change to the schedule or
    // the IV. Zeros would hide a setup that merely cleared the context.
    std::memset(&ctx, 0xab, sizeof ctx);
    const aes_ctx before = ctx;
    // The key has 32 bytes, enough for either key size, so a setup that did go ahead would not
    // read past its end.
    const QByteArray key(32, '\x01'), iv(16, '\x02');
    aes_key_setup(&ctx, bytes(key), bytes(iv), 2);
    aes_key_setup(&ctx, bytes(key), bytes(iv), -1);
    EXPECT_EQ(std::memcmp(&ctx, &before, sizeof ctx), 0);
}

// openssl, which knows nothing of our code, encrypts and decrypts random data with random keys.
TEST(AesCbc, AgreesWithOpenssl) {
    test::TempDir dir;
    auto* random = QRandomGenerator::global();
    for (const int keyBytes : {16, 32}) {
        SCOPED_TRACE(keyBytes);
        // 4144 bytes are 259 whole blocks, which encryption without padding requires.
        QByteArray key(keyBytes, '\0'), iv(16, '\0'), plain(4096 + 48, '\0');
        // fillRange counts 32-bit words, hence the division by 4. The sizes 16, 32 and 4144 all
        // divide evenly, so no byte is left at zero.
        for (QByteArray* b : {&key, &iv, &plain})
            random->fillRange(reinterpret_cast<quint32*>(b->data()), b->size() / 4);
        QFile in(dir.file("plain"));
        ASSERT_TRUE(in.open(QIODevice::WriteOnly));
        in.write(plain);
        // Closed before openssl runs, so that the data is flushed to the file it reads. The second
        // key size writes over the same file.
        in.close();

        // Must agree with modeFor(), which makes the same choice from the key's length.
        const QString cipherName = keyBytes == 16 ? "-aes-128-cbc" : "-aes-256-cbc";
        QString output;
        // Without -nopad, openssl would add a whole block of padding to input that already ends on
        // a block boundary, giving 4160 bytes where ours gives 4144.
        ASSERT_EQ(
            test::runProgram("openssl",
                             {"enc", cipherName, "-nopad", "-K", key.toHex(), "-iv", iv.toHex(),
                              "-in", dir.file("plain"), "-out", dir.file("cipher")},
                             &output),
            0)
            << output.toStdString();
        QFile out(dir.file("cipher"));
        ASSERT_TRUE(out.open(QIODevice::ReadOnly));
        const QByteArray theirs = out.readAll();

        aes_ctx enc = setUp(key, iv, false);
        // Comparing whole arrays checks the length too, so a cut-off openssl file fails here.
        EXPECT_EQ(encrypt(enc, plain), theirs);
        aes_ctx dec = setUp(key, iv, true);
        // Decrypts openssl's output rather than ours, so an error that our two directions share
        // cannot cancel itself out.
        EXPECT_EQ(decrypt(dec, theirs), plain);
    }
}
