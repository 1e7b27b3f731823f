#pragma once
// Reads the INTEGERs of a PKCS#1 RSAPrivateKey from its PEM text.
#include <cstddef>

struct pem_key {
    unsigned char* der;  // owned
    int length;
    int position;  // the next INTEGER to read
};

// A reader standing at the INTEGER after the version, or null when the text holds no RSA private
// key in PEM form whose DER is one SEQUENCE with a two-byte length.
pem_key* pem_key_parse(const char* text);

enum {
    PEM_KEY_TRUNCATED = -1,      // fewer than two bytes left
    PEM_KEY_NOT_INTEGER = -2,    // the tag is not INTEGER
    PEM_KEY_BAD_LENGTH = -3,     // a length form other than short, 0x81 or 0x82, or cut off
    PEM_KEY_SHORT_CONTENT = -4,  // fewer content bytes than the length says
    PEM_KEY_NO_MEMORY = -5,
};

// The length of the next INTEGER, its content bytes (leading zeros kept) in a new buffer that
// the caller std::frees; or a negative PEM_KEY_ code.
int pem_key_read_integer(pem_key* reader, unsigned char** out);
void pem_key_free(pem_key* reader);
