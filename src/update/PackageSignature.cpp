#include "update/PackageSignature.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <QFile>
#include <memory>

namespace kavora {
namespace {

constexpr qsizetype kSignatureBytes = 64;
constexpr qsizetype kMaxKeyFileBytes = 16 * 1024;

struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};

QByteArray rawSignature(const QByteArray& served) {
    if (served.size() == kSignatureBytes) return served;
    const auto decoded =
        QByteArray::fromBase64Encoding(served.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    return decoded && decoded.decoded.size() == kSignatureBytes ? decoded.decoded : QByteArray();
}

}  // namespace

bool verifyPackageSignature(const QString& packagePath, const QByteArray& signature,
                            const QString& publicKeyPath, QString* reason) {
    const QByteArray raw = rawSignature(signature);
    if (raw.isEmpty()) {
        *reason = QStringLiteral("the signature is not 64 bytes of Ed25519");
        return false;
    }
    QFile keyFile(publicKeyPath);
    if (!keyFile.open(QIODevice::ReadOnly)) {
        *reason = QStringLiteral("no update key at %1").arg(publicKeyPath);
        return false;
    }
    const QByteArray pem = keyFile.read(kMaxKeyFileBytes);
    std::unique_ptr<BIO, BioFree> bio(
        BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size())));
    std::unique_ptr<EVP_PKEY, PkeyFree> key(
        bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_ED25519) {
        *reason =
            QStringLiteral("the update key at %1 is no Ed25519 public key").arg(publicKeyPath);
        return false;
    }
    QFile package(packagePath);
    if (!package.open(QIODevice::ReadOnly)) {
        *reason = QStringLiteral("cannot read the package %1").arg(packagePath);
        return false;
    }
    // Ed25519 signs the message whole: the package is mapped, not read into memory.
    const qint64 size = package.size();
    static const uchar kEmpty = 0;
    const uchar* bytes = size > 0 ? package.map(0, size) : &kEmpty;
    if (!bytes) {
        *reason = QStringLiteral("cannot map the package %1").arg(packagePath);
        return false;
    }
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    const bool verified =
        ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
        EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(raw.constData()),
                         static_cast<size_t>(raw.size()), bytes, static_cast<size_t>(size)) == 1;
    if (size > 0) package.unmap(const_cast<uchar*>(bytes));
    if (!verified) *reason = QStringLiteral("the package signature does not verify");
    return verified;
}

}  // namespace kavora
