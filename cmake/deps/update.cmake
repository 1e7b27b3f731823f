# Auto-update: the package signature (Ed25519) is checked with OpenSSL's libcrypto.
kavora_pkg(crypto libcrypto)
