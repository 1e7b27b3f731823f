#include "streamserver/pem_key.h"

#include <cstdlib>
#include <cstring>

#include "streamserver/b64_codec.h"

namespace {

constexpr char kBegin[] = "-----BEGIN RSA PRIVATE KEY-----";
constexpr char kEnd[] = "-----END RSA PRIVATE KEY-----";

void freeDer(unsigned char* der, int length) {
    if (!der) return;
    explicit_bzero(der, size_t(length));
    std::free(der);
}

}  // namespace

pem_key* pem_key_parse(const char* text) {
    const char* begin = std::strstr(text, kBegin);
    if (!begin) return nullptr;
    // The base64 starts after the marker line; the codec drops the line breaks.
    const char* body = begin + sizeof kBegin - 1;
    const char* end = std::strstr(body, kEnd);
    if (!end) return nullptr;

    b64_codec* codec = b64_codec_new(nullptr, false, true);
    if (!codec) return nullptr;
    unsigned char* der = nullptr;
    const int length = b64_decode(codec, &der, body, size_t(end - body));
    b64_codec_free(codec);
    if (length < 0) return nullptr;
    if (length < 4 || der[0] != 0x30 || der[1] != 0x82 || (der[2] << 8 | der[3]) != length - 4) {
        freeDer(der, length);
        return nullptr;
    }

    auto* reader = new pem_key{der, length, 4};
    unsigned char* version = nullptr;
    const int versionLength = pem_key_read_integer(reader, &version);
    const bool versionOk = versionLength == 1 || (versionLength > 1 && version[0] == 0);
    std::free(version);
    if (!versionOk) {
        pem_key_free(reader);
        return nullptr;
    }
    return reader;
}

int pem_key_read_integer(pem_key* reader, unsigned char** out) {
    const unsigned char* der = reader->der;
    int at = reader->position;
    const int left = reader->length - at;
    if (left < 2) return PEM_KEY_TRUNCATED;
    if (der[at] != 0x02) return PEM_KEY_NOT_INTEGER;
    const unsigned char form = der[at + 1];
    int length;
    int header;
    // 0x80 is the indefinite form, which DER does not allow.
    if (form < 0x80) {
        length = form;
        header = 2;
    } else if (form == 0x81 && left >= 3) {
        length = der[at + 2];
        header = 3;
    } else if (form == 0x82 && left >= 4) {
        length = der[at + 2] << 8 | der[at + 3];
        header = 4;
    } else {
        return PEM_KEY_BAD_LENGTH;
    }
    at += header;
    reader->position = at;
    if (reader->length - at < length) return PEM_KEY_SHORT_CONTENT;
    auto* content = static_cast<unsigned char*>(std::malloc(size_t(length) + 1));
    if (!content) return PEM_KEY_NO_MEMORY;
    std::memcpy(content, der + at, size_t(length));
    reader->position = at + length;
    *out = content;
    return length;
}

void pem_key_free(pem_key* reader) {
    if (!reader) return;
    freeDer(reader->der, reader->length);
    delete reader;
}
