#pragma once
// HMAC (RFC 2104) over MD5 and SHA-1. A key longer than the 64-byte block is hashed first.
#include <cstddef>

void hmac_md5(const unsigned char* text, size_t textLength, const unsigned char* key,
              size_t keyLength, unsigned char digest[16]);
void hmac_sha1(const unsigned char* text, size_t textLength, const unsigned char* key,
               size_t keyLength, unsigned char digest[20]);
