#pragma once
// HTTP Digest access (the RFC 2069 form: no quality of protection, client nonce or nonce count)
// and the per-connection nonce.
#include <cstddef>

// Fills `out` (zeroed first) with at most size - 1 characters of a fresh 32-character lower-case
// hexadecimal nonce made of 16 random bytes.
void digest_new_nonce(char* out, size_t size);
// MD5(hex(MD5(user:realm:password)):nonce:hex(MD5(method:uri))) as 32 hexadecimal characters,
// without a terminating NUL.
void digest_compute_response(const char* username, const char* realm, const char* password,
                             const char* nonce, const char* method, const char* uri,
                             char response[32]);
// 1 when `authorization` (an "Authorization" header value, or null) answers our realm, nonce and
// URI with the response that the password gives; else 0.
int digest_verify(const char* realm, const char* password, const char* nonce, const char* method,
                  const char* uri, const char* authorization);
void digest_to_hex(const unsigned char digest[16], char hex[32]);
