// Reading a PKCS#1 RSAPrivateKey from its PEM text: the markers, the SEQUENCE, the version and
// every INTEGER header form.
#include <gtest/gtest.h>

#include <QByteArray>
#include <cstdlib>
#include <cstring>
#include <string>

#include "streamserver/pem_key.h"

namespace {

QByteArray integer(const QByteArray& content) {
    QByteArray der("\x02", 1);
    const auto n = content.size();
    if (n < 0x80) {
        der += char(n);
    } else if (n < 0x100) {
        der += '\x81';
        der += char(n);
    } else {
        der += '\x82';
        der += char(n >> 8);
        der += char(n & 0xFF);
    }
    return der + content;
}

QByteArray sequence(const QByteArray& content) {
    QByteArray der("\x30\x82", 2);
    der += char(content.size() >> 8);
    der += char(content.size() & 0xFF);
    return der + content;
}

std::string pem(const QByteArray& der, const char* lineBreak = "\n") {
    const QByteArray base64 = der.toBase64();
    std::string text = std::string("-----BEGIN RSA PRIVATE KEY-----") + lineBreak;
    for (qsizetype at = 0; at < base64.size(); at += 64) {
        text += base64.mid(at, 64).toStdString() + lineBreak;
    }
    return text + "-----END RSA PRIVATE KEY-----" + lineBreak;
}

const QByteArray kVersion = integer(QByteArray(1, '\0'));

TEST(PemKey, ReadsTheIntegersInOrder) {
    const QByteArray values[] = {QByteArray(1, '\x05'), QByteArray(128, '\x11'),
                                 QByteArray(1, '\0') + QByteArray(255, '\xC3'),  // zero kept
                                 QByteArray(300, '\x7F'), QByteArray()};
    QByteArray content = kVersion;
    for (const QByteArray& v : values)
        content += integer(v);
    for (const char* lineBreak : {"\n", "\r\n"}) {
        SCOPED_TRACE(lineBreak[0] == '\r' ? "CRLF" : "LF");
        pem_key* reader = pem_key_parse(pem(sequence(content), lineBreak).c_str());
        ASSERT_NE(reader, nullptr);
        for (const QByteArray& v : values) {
            unsigned char* out = nullptr;
            ASSERT_EQ(pem_key_read_integer(reader, &out), v.size());
            EXPECT_EQ(QByteArray(reinterpret_cast<char*>(out), v.size()), v);
            std::free(out);
        }
        unsigned char* out = nullptr;
        EXPECT_EQ(pem_key_read_integer(reader, &out), PEM_KEY_TRUNCATED);
        pem_key_free(reader);
    }
}

TEST(PemKey, RefusedTexts) {
    const QByteArray good = sequence(kVersion + integer("\x01\x02"));
    std::string noEnd = pem(good);
    noEnd.erase(noEnd.find("-----END"));
    const std::string goodText = pem(good);
    const std::string endFirst =
        "-----END RSA PRIVATE KEY-----\n" + goodText.substr(0, goodText.find("-----END"));
    QByteArray shortForm = good;
    shortForm[1] = '\x81';  // a SEQUENCE with a one-byte length
    shortForm.remove(2, 1);
    QByteArray wrongLength = good;
    wrongLength[3] = char(wrongLength[3] + 1);
    struct Case {
        std::string text;
        const char* why;
    };
    const Case cases[] = {
        {good.toBase64().toStdString(), "no markers"},
        {"-----BEGIN PRIVATE KEY-----\n" + good.toBase64().toStdString() +
             "\n-----END PRIVATE KEY-----\n",
         "a PKCS#8 key"},
        {noEnd, "no end marker"},
        {endFirst, "the end marker before the begin marker"},
        {"-----BEGIN RSA PRIVATE KEY-----\nProc-Type: 4,ENCRYPTED\n" +
             goodText.substr(goodText.find('\n') + 1),
         "an encrypted key"},
        {pem(shortForm), "a SEQUENCE with the 0x81 length form"},
        {pem(wrongLength), "a SEQUENCE length that is not the rest of the DER"},
        {pem(QByteArray("\x30\x82\x00", 3)), "shorter than a SEQUENCE header"},
        {pem(sequence(integer(QByteArray("\x01\x00", 2)) + integer("\x01"))),
         "a two-byte version not led by 0"},
        {pem(sequence(QByteArray("\x03\x01\x00", 3))), "no version INTEGER"},
        {"-----BEGIN RSA PRIVATE KEY----------END RSA PRIVATE KEY-----", "nothing between"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        pem_key* reader = pem_key_parse(c.text.c_str());
        EXPECT_EQ(reader, nullptr);
        pem_key_free(reader);
    }
    pem_key* reader = pem_key_parse(goodText.c_str());
    EXPECT_NE(reader, nullptr);
    pem_key_free(reader);
}

TEST(PemKey, IntegerHeaders) {
    struct Case {
        QByteArray der;
        int result;
        int position;  // where the reader stands afterwards
        const char* why;
    };
    const Case cases[] = {
        {QByteArray("\x02\x01\x2A", 3), 1, 3, "short form"},
        {QByteArray("\x02\x00", 2), 0, 2, "an empty INTEGER"},
        {QByteArray("\x02\x81\x01\x2A", 4), 1, 4, "0x81 form"},
        {QByteArray("\x02\x82\x00\x01\x2A", 5), 1, 5, "0x82 form"},
        {QByteArray("\x02", 1), PEM_KEY_TRUNCATED, 0, "one byte left"},
        {QByteArray("\x03\x01\x00", 3), PEM_KEY_NOT_INTEGER, 0, "a BIT STRING"},
        {QByteArray("\x02\x80\x00\x00", 4), PEM_KEY_BAD_LENGTH, 0, "the indefinite form"},
        {QByteArray("\x02\x83\x00\x00\x01\x2A", 6), PEM_KEY_BAD_LENGTH, 0, "a three-byte length"},
        {QByteArray("\x02\x81", 2), PEM_KEY_BAD_LENGTH, 0, "0x81 without its length byte"},
        {QByteArray("\x02\x82\x01", 3), PEM_KEY_BAD_LENGTH, 0, "0x82 with one length byte"},
        {QByteArray("\x02\x05\x01\x02", 4), PEM_KEY_SHORT_CONTENT, 2, "content cut off"},
        {QByteArray("\x02\x82\xFF\xFF\x00", 5), PEM_KEY_SHORT_CONTENT, 4, "a length past the end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        auto* der = static_cast<unsigned char*>(std::malloc(size_t(c.der.size())));
        std::memcpy(der, c.der.data(), size_t(c.der.size()));
        auto* reader = new pem_key{der, int(c.der.size()), 0};
        unsigned char* out = nullptr;
        EXPECT_EQ(pem_key_read_integer(reader, &out), c.result);
        EXPECT_EQ(reader->position, c.position);
        if (c.result > 0) {
            EXPECT_EQ(out[0], 0x2A);
        }
        std::free(out);
        pem_key_free(reader);
    }
}

}  // namespace
