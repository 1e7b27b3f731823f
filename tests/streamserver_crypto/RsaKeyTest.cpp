// The server key against the openssl tool: the challenge signature, the OAEP decryption, the IV,
// the mask generation, and the refused keys and inputs. Each test makes its own key.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "CryptoOracle.h"
#include "streamserver/pem_key.h"
#include "streamserver/rsakey.h"

namespace {

using kavora::test::readAll;
using kavora::test::runCryptoScript;
using kavora::test::runOpenssl;
using kavora::test::writeAll;

const QByteArray kIPv4 = QByteArray::fromHex("c0a80114");  // 192.168.1.20
const QByteArray kIPv6 = QByteArray::fromHex("fe800000000000000211223344556677");
const QByteArray kHardware = QByteArray::fromHex("48e1d2c3b4a5");

const unsigned char* bytes(const QByteArray& a) {
    return reinterpret_cast<const unsigned char*>(a.constData());
}

QByteArray randomBytes(int n, unsigned seed) {
    std::mt19937 random(seed);
    QByteArray out(n, '\0');
    for (char& b : out)
        b = char(random());
    return out;
}

class RsaKeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        keyPath_ = dir_.file("key.pem");
        QString output;
        ASSERT_EQ(runOpenssl({"genrsa", "-traditional", "-out", keyPath_, "2048"}, &output), 0)
            << output.toStdString();
        key_ = load(keyPath_);
        ASSERT_NE(key_, nullptr);
        ASSERT_EQ(key_->keylen, 256);
        ASSERT_EQ(key_->use_crt, 1);
    }
    void TearDown() override { rsakey_free(key_); }

    static rsakey* load(const QString& path) {
        return rsakey_new_from_pem(readAll(path).toStdString().c_str());
    }

    // Our answer, decoded; empty with the result code in *result when signing failed.
    static QByteArray sign(rsakey* key, const std::string& challenge, const QByteArray& address,
                           int* result = nullptr) {
        char out[512] = {};
        const int r = rsakey_sign(key, out, sizeof out, challenge.c_str(), bytes(address),
                                  int(address.size()), bytes(kHardware), int(kHardware.size()));
        if (result) *result = r;
        if (r != 0) return {};
        EXPECT_EQ(std::strlen(out), 342u);
        EXPECT_EQ(std::strchr(out, '='), nullptr);
        return QByteArray::fromBase64(out);
    }

    QByteArray opensslSign(const QString& key, const QByteArray& data) {
        writeAll(dir_.file("data"), data);
        QString output;
        EXPECT_EQ(
            runOpenssl({"pkeyutl", "-sign", "-inkey", key, "-pkeyopt", "rsa_padding_mode:pkcs1",
                        "-in", dir_.file("data"), "-out", dir_.file("signature")},
                       &output),
            0)
            << output.toStdString();
        return readAll(dir_.file("signature"));
    }

    QByteArray opensslRecover(const QByteArray& signature) {
        writeAll(dir_.file("ours"), signature);
        QString output;
        EXPECT_EQ(runOpenssl({"pkeyutl", "-verifyrecover", "-inkey", keyPath_, "-pkeyopt",
                              "rsa_padding_mode:pkcs1", "-in", dir_.file("ours"), "-out",
                              dir_.file("recovered")},
                             &output),
                  0)
            << output.toStdString();
        return readAll(dir_.file("recovered"));
    }

    QByteArray opensslEncrypt(const QByteArray& message, const QStringList& options) {
        writeAll(dir_.file("message"), message);
        QStringList arguments{"pkeyutl", "-encrypt",           "-inkey", keyPath_,
                              "-in",     dir_.file("message"), "-out",   dir_.file("cipher")};
        for (const QString& option : options)
            arguments << "-pkeyopt" << option;
        QString output;
        EXPECT_EQ(runOpenssl(arguments, &output), 0) << output.toStdString();
        return readAll(dir_.file("cipher"));
    }

    int decrypt(const QByteArray& cipher, int outSize, QByteArray* message = nullptr) {
        unsigned char out[64] = {};
        const int r = rsakey_decrypt(key_, out, outSize, cipher.toBase64().constData());
        if (message && r >= 0) *message = QByteArray(reinterpret_cast<char*>(out), r);
        return r;
    }

    kavora::test::TempDir dir_;
    QString keyPath_;
    rsakey* key_ = nullptr;
};

TEST_F(RsaKeyTest, SignatureMatchesOpenssl) {
    struct Case {
        QByteArray challenge;
        bool padded;
        QByteArray address;
        const char* why;
    };
    const Case cases[] = {
        {randomBytes(16, 1), true, kIPv4, "the usual 16-byte challenge, followed by 6 zeros"},
        {randomBytes(16, 1), false, kIPv4, "the same without its padding"},
        {randomBytes(16, 2), true, kIPv6, "an IPv6 connection: 38 bytes and no zeros"},
        {randomBytes(1, 3), false, kIPv4, "a one-byte challenge"},
        {randomBytes(235, 4), true, kIPv4, "the longest challenge that fits"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        std::string challenge = c.challenge.toBase64().toStdString();
        if (!c.padded) challenge.erase(challenge.find_last_not_of('=') + 1);
        const QByteArray ours = sign(key_, challenge, c.address);
        ASSERT_EQ(ours.size(), 256);
        QByteArray data = c.challenge + c.address + kHardware;
        if (data.size() < 32) data += QByteArray(32 - data.size(), '\0');
        // openssl's pkeyutl signs no more than a digest's length (64 bytes); recovering the data
        // checks the longer ones.
        if (data.size() <= 64) {
            EXPECT_EQ(ours.toHex(), opensslSign(keyPath_, data).toHex());
        }
        EXPECT_EQ(opensslRecover(ours).toHex(), data.toHex());
    }
}

TEST_F(RsaKeyTest, KeysWithSwappedPrimesOrWithoutThemSignTheSame) {
    const QString swappedPath = dir_.file("swapped.pem");
    QString order;
    ASSERT_EQ(runCryptoScript("rsa_tool.py", {"swap", keyPath_, swappedPath}, &order), 0)
        << order.toStdString();
    QString check;
    ASSERT_EQ(runOpenssl({"rsa", "-check", "-noout", "-in", swappedPath}, &check), 0)
        << check.toStdString();

    // Whichever way round openssl made them, one of the two keys has p < q.
    rsakey* swapped = load(swappedPath);
    ASSERT_NE(swapped, nullptr);
    // The key without its primes exponentiates by d modulo n.
    pem_key* reader = pem_key_parse(readAll(keyPath_).toStdString().c_str());
    ASSERT_NE(reader, nullptr);
    unsigned char* values[3] = {};
    int lengths[3];
    for (int i = 0; i < 3; ++i)
        lengths[i] = pem_key_read_integer(reader, &values[i]);
    pem_key_free(reader);
    rsakey* plain = rsakey_new(values[0], lengths[0], values[1], lengths[1], values[2], lengths[2],
                               nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0);
    for (unsigned char* v : values)
        std::free(v);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->use_crt, 0);

    for (unsigned seed = 10; seed < 14; ++seed) {
        SCOPED_TRACE(seed);
        const QByteArray challenge = randomBytes(16, seed);
        const std::string text = challenge.toBase64().toStdString();
        const QByteArray expected =
            opensslSign(keyPath_, challenge + kIPv4 + kHardware + QByteArray(6, '\0'));
        EXPECT_EQ(sign(key_, text, kIPv4).toHex(), expected.toHex());
        EXPECT_EQ(sign(swapped, text, kIPv4).toHex(), expected.toHex()) << order.toStdString();
        if (seed == 10) {
            EXPECT_EQ(sign(plain, text, kIPv4).toHex(), expected.toHex());
        }
    }
    rsakey_free(swapped);
    rsakey_free(plain);
}

TEST_F(RsaKeyTest, RefusedChallenges) {
    const std::string good = randomBytes(16, 5).toBase64().toStdString();
    struct Case {
        std::string challenge;
        size_t outSize;
        int result;
        const char* why;
    };
    const Case cases[] = {
        {good, 342, RSAKEY_SIGN_BUFFER_SMALL, "no room for the NUL"},
        {good.substr(0, 10) + " " + good.substr(11), 512, RSAKEY_SIGN_BAD_BASE64,
         "a blank inside the challenge"},
        {good.substr(0, 5) + "=" + good.substr(6), 512, RSAKEY_SIGN_BAD_BASE64,
         "padding inside a group"},
        {randomBytes(236, 6).toBase64().toStdString(), 512, RSAKEY_SIGN_TOO_LONG,
         "one byte more than fits beside the addresses"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        char out[512];
        std::memset(out, 'x', sizeof out);
        EXPECT_EQ(rsakey_sign(key_, out, c.outSize, c.challenge.c_str(), bytes(kIPv4), 4,
                              bytes(kHardware), 6),
                  c.result);
        EXPECT_EQ(std::string(out, sizeof out), std::string(sizeof out, 'x')) << "out changed";
    }
}

TEST_F(RsaKeyTest, OaepCiphertextsFromOpenssl) {
    const QByteArray aesKey = randomBytes(16, 7);
    QByteArray message;
    const QByteArray cipher = opensslEncrypt(aesKey, {"rsa_padding_mode:oaep"});
    ASSERT_EQ(cipher.size(), 256);
    EXPECT_EQ(decrypt(cipher, 16, &message), 16);
    EXPECT_EQ(message.toHex(), aesKey.toHex());
    // Without its padding, as senders write it.
    unsigned char out[16];
    const std::string unpadded = cipher.toBase64(QByteArray::OmitTrailingEquals).toStdString();
    EXPECT_EQ(rsakey_decrypt(key_, out, 16, unpadded.c_str()), 16);

    QByteArray tampered = cipher;
    tampered[100] = char(tampered[100] ^ 0x01);
    EXPECT_EQ(decrypt(tampered, 16), RSAKEY_DECRYPT_BAD_BLOCK);
    EXPECT_EQ(decrypt(opensslEncrypt(aesKey, {"rsa_padding_mode:oaep", "rsa_oaep_label:0102"}), 16),
              RSAKEY_DECRYPT_BAD_BLOCK);
    EXPECT_EQ(decrypt(opensslEncrypt(randomBytes(32, 8), {"rsa_padding_mode:oaep"}), 16),
              RSAKEY_DECRYPT_OUTPUT_SMALL);
    EXPECT_EQ(decrypt(cipher + QByteArray(1, '\x01'), 16), RSAKEY_DECRYPT_BAD_BASE64);
    EXPECT_EQ(rsakey_decrypt(key_, out, 16, "not base64!"), RSAKEY_DECRYPT_BAD_BASE64);
    EXPECT_EQ(rsakey_decrypt(key_, out, 16, nullptr), RSAKEY_DECRYPT_NO_INPUT);
    EXPECT_EQ(rsakey_decrypt(key_, nullptr, 16, "AAAA"), RSAKEY_DECRYPT_NO_INPUT);
}

// Blocks spoilt one way each, encrypted raw by openssl: every fault gives the same code.
TEST_F(RsaKeyTest, OaepBlockChecks) {
    struct Case {
        const char* kind;
        const char* message;
        int result;
    };
    const Case cases[] = {
        {"good", "00112233445566778899aabbccddeeff", 16},
        {"good", "", 0},
        {"lead", "00112233445566778899aabbccddeeff", RSAKEY_DECRYPT_BAD_BLOCK},
        {"label", "00112233445566778899aabbccddeeff", RSAKEY_DECRYPT_BAD_BLOCK},
        {"separator", "00112233445566778899aabbccddeeff", RSAKEY_DECRYPT_BAD_BLOCK},
        {"none", "", RSAKEY_DECRYPT_BAD_BLOCK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.message);
        QString output;
        ASSERT_EQ(
            runCryptoScript("rsa_tool.py",
                            {"oaep", keyPath_, c.kind, c.message, dir_.file("block")}, &output),
            0)
            << output.toStdString();
        const QByteArray cipher =
            opensslEncrypt(readAll(dir_.file("block")), {"rsa_padding_mode:none"});
        QByteArray message;
        EXPECT_EQ(decrypt(cipher, 16, &message), c.result);
        if (c.result >= 0) {
            EXPECT_EQ(message.toHex(), QByteArray(c.message));
        }
    }
}

TEST_F(RsaKeyTest, IvAndBase64) {
    unsigned char iv[16];
    const QByteArray value = randomBytes(16, 9);
    EXPECT_EQ(rsakey_parseiv(key_, iv, 16, value.toBase64().constData()), 16);
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(iv), 16), value);
    EXPECT_EQ(rsakey_parseiv(key_, iv, 16, randomBytes(17, 9).toBase64().constData()), -2);
    EXPECT_EQ(rsakey_parseiv(key_, iv, 16, "AAA A"), -1);
    EXPECT_EQ(rsakey_parseiv(key_, iv, 16, nullptr), -1);
    EXPECT_EQ(rsakey_parseiv(key_, nullptr, 16, "AAAA"), -1);

    unsigned char* out = nullptr;
    EXPECT_EQ(rsakey_base64_decode(key_, &out, "QUI"), 2);
    std::free(out);
    EXPECT_EQ(rsakey_base64_decode(key_, &out, "Q"), -2);
    EXPECT_EQ(rsakey_base64_decode(key_, nullptr, "QUI"), -1);
}

TEST(RsaKeyMask, Mgf1MatchesPython) {
    const QByteArray seed = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f10111213");
    for (int length : {1, 19, 20, 21, 235, 500}) {
        SCOPED_TRACE(length);
        QString expected;
        ASSERT_EQ(
            runCryptoScript("rsa_tool.py",
                            {"mgf1", QString::fromLatin1(seed.toHex()), QString::number(length)},
                            &expected),
            0);
        // Only the mask is written: the byte after it stays.
        QByteArray mask(length + 1, '\x5A');
        EXPECT_EQ(rsakey_mask_gen(reinterpret_cast<unsigned char*>(mask.data()), length,
                                  bytes(seed), int(seed.size())),
                  length);
        EXPECT_EQ(mask.left(length).toHex(), expected.trimmed().toLatin1());
        EXPECT_EQ(mask[length], '\x5A');
    }
    unsigned char mask[4];
    EXPECT_EQ(rsakey_mask_gen(mask, 501, bytes(seed), 20), -1);
    EXPECT_EQ(rsakey_mask_gen(mask, 0, bytes(seed), 20), 0);
}

// With d = 1 the signature is the signed block itself, so its layout shows.
TEST(RsaKeyBuild, SignedBlockLayout) {
    const unsigned char one[] = {1};
    const std::vector<unsigned char> modulus(64, 0xFF);
    rsakey* key = rsakey_new(modulus.data(), 64, one, 1, one, 1, nullptr, 0, nullptr, 0, nullptr, 0,
                             nullptr, 0, nullptr, 0);
    ASSERT_NE(key, nullptr);
    const QByteArray challenge = randomBytes(16, 11);
    char out[128] = {};
    ASSERT_EQ(rsakey_sign(key, out, sizeof out, challenge.toBase64().constData(), bytes(kIPv4), 4,
                          bytes(kHardware), 6),
              0);
    const QByteArray expected = QByteArray::fromHex("0001") + QByteArray(64 - 32 - 3, '\xFF') +
                                QByteArray(1, '\0') + challenge + kIPv4 + kHardware +
                                QByteArray(6, '\0');
    EXPECT_EQ(QByteArray::fromBase64(out).toHex(), expected.toHex());
    rsakey_free(key);

    // A modulus of 41 bytes leaves no room for eight 0xFF before the 32 signed bytes: refused
    // rather than written outside the block. Nor can it hold an OAEP block (42 bytes at least).
    key = rsakey_new(modulus.data(), 41, one, 1, one, 1, nullptr, 0, nullptr, 0, nullptr, 0,
                     nullptr, 0, nullptr, 0);
    ASSERT_NE(key, nullptr);
    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(rsakey_sign(key, out, sizeof out, "AAAA", bytes(kIPv4), 4, bytes(kHardware), 6),
              RSAKEY_SIGN_TOO_LONG);
    EXPECT_EQ(out[0], 'x');
    unsigned char message[16];
    EXPECT_EQ(rsakey_decrypt(key, message, 16, QByteArray(41, '\x01').toBase64().constData()),
              RSAKEY_DECRYPT_BAD_BLOCK);
    rsakey_free(key);
}

TEST(RsaKeyBuild, RefusedKeys) {
    const unsigned char one[] = {1};
    const unsigned char zeros[4] = {};
    std::vector<unsigned char> big(513, 0x7F);
    EXPECT_EQ(rsakey_new(big.data(), 513, one, 1, one, 1, nullptr, 0, nullptr, 0, nullptr, 0,
                         nullptr, 0, nullptr, 0),
              nullptr)
        << "a modulus longer than 512 bytes";
    EXPECT_EQ(rsakey_new(zeros, 4, one, 1, one, 1, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0,
                         nullptr, 0),
              nullptr)
        << "a zero modulus";
    EXPECT_EQ(rsakey_new(big.data(), 256, one, 1, one, 1, zeros, 4, one, 1, one, 1, one, 1, one, 1),
              nullptr)
        << "a zero prime";
    EXPECT_EQ(rsakey_new(big.data(), 256, one, 1, one, 1, big.data(), 513, one, 1, one, 1, one, 1,
                         one, 1),
              nullptr)
        << "a prime longer than 512 bytes";
    EXPECT_EQ(rsakey_new_from_pem("-----BEGIN RSA PRIVATE KEY-----\nAAAA\n-----END RSA PRIVATE "
                                  "KEY-----\n"),
              nullptr);
}

}  // namespace
