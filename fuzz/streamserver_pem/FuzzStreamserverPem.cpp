// The server key's PEM text, its DER and base64 as any of them may come to the readers: the
// first byte chooses which reader gets the rest.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "streamserver/b64_codec.h"
#include "streamserver/pem_key.h"
#include "streamserver/rsakey.h"

namespace {

void readAllIntegers(pem_key* reader) {
    if (!reader) return;
    unsigned char* value = nullptr;
    while (pem_key_read_integer(reader, &value) >= 0)
        std::free(value);
    pem_key_free(reader);
}

// The bytes as the DER of a key, wrapped in PEM markers.
std::string asPem(const std::uint8_t* data, std::size_t size) {
    b64_codec* codec = b64_codec_new(nullptr, true, false);
    std::string base64(b64_encoded_size(codec, size), '\0');
    b64_encode(codec, base64.data(), data, size);
    b64_codec_free(codec);
    base64.pop_back();
    return "-----BEGIN RSA PRIVATE KEY-----\n" + base64 + "\n-----END RSA PRIVATE KEY-----\n";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t mode = data[0] % 4;
    ++data;
    --size;
    const std::string text(reinterpret_cast<const char*>(data), size);
    switch (mode) {
        case 0:  // PEM text
            readAllIntegers(pem_key_parse(text.c_str()));
            rsakey_free(rsakey_new_from_pem(text.c_str()));
            break;
        case 1: {  // DER
            const std::string pem = asPem(data, size);
            readAllIntegers(pem_key_parse(pem.c_str()));
            rsakey_free(rsakey_new_from_pem(pem.c_str()));
            break;
        }
        default: {  // base64 with each codec setting
            b64_codec* codec = b64_codec_new(nullptr, mode == 2, mode == 3);
            unsigned char* out = nullptr;
            if (b64_decode(codec, &out, text.data(), text.size()) >= 0) std::free(out);
            b64_codec_free(codec);
            break;
        }
    }
    return 0;
}
