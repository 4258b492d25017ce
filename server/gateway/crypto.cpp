/*
 * Makes random secrets, digests and compares them, and encrypts data under a key derived from a
 * secret. Sealing and opening derive the same key from the secret and agree on one byte layout, so
 * a change to either side must be matched in the other. No state is kept between calls. OpenSSL
 * failures throw, except in opening, where they give the same empty result as a wrong secret.
 */
#include "gateway/crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>
#include <stdexcept>

namespace korvane::server {
namespace {

constexpr int sealNonceBytes = 12;
constexpr int sealTagBytes = 16;

// Differs from the plain SHA-256 kept of tokens, so that the stored digest is no key.
QByteArray sealKeyOf(const QByteArray &secret)
{
    // A SHA-256 digest is exactly the 32 bytes an AES-256 key needs, so it is written straight
    // into the key.
    QByteArray key(32, Qt::Uninitialized);
    // Changing this prefix changes the derived keys, and texts sealed earlier no longer open.
    const QByteArray input = "korvane-sealed-by-secret:" + secret;
    unsigned int length = 0;
    if (EVP_Digest(input.constData(), size_t(input.size()),
            reinterpret_cast<unsigned char *>(key.data()), &length, EVP_sha256(), nullptr)
        != 1) {
        throw std::runtime_error("SHA-256 failed");
    }
    return key;
}

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// The non-const data() detaches a shared QByteArray, so OpenSSL's writes can't reach another copy.
unsigned char *cipherBytes(QByteArray &bytes)
{
    return reinterpret_cast<unsigned char *>(bytes.data());
}

const unsigned char *cipherBytes(const QByteArray &bytes)
{
    return reinterpret_cast<const unsigned char *>(bytes.constData());
}

} // namespace

std::string sha256Hex(const QByteArray &bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.constData(), size_t(bytes.size()), digest, &length, EVP_sha256(), nullptr)
        != 1) {
        throw std::runtime_error("SHA-256 failed");
    }
    return QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex().toStdString();
}

QByteArray randomToken()
{
    // 32 bytes become 43 base64url characters, the length verifyEmail's pattern demands. That
    // alphabet has no space, so refreshGrant can join two tokens with one and split them again.
    QByteArray bytes(32, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(bytes.data()), int(bytes.size())) != 1) {
        throw std::runtime_error("No secure random bytes");
    }
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

bool secretsEqual(const QByteArray &left, const QByteArray &right)
{
    // CRYPTO_memcmp reads the same count from both sides, so the sizes must match first; only the
    // contents are compared in constant time.
    return left.size() == right.size()
        && CRYPTO_memcmp(left.constData(), right.constData(), size_t(left.size())) == 0;
}

std::string sealWithSecret(const QByteArray &secret, const QByteArray &plain)
{
    const QByteArray key = sealKeyOf(secret);
    // GCM must not repeat a nonce under one key, so each sealing draws a new one.
    QByteArray nonce(sealNonceBytes, Qt::Uninitialized);
    if (RAND_bytes(cipherBytes(nonce), sealNonceBytes) != 1) {
        throw std::runtime_error("No secure random bytes");
    }
    QByteArray sealed(plain.size(), Qt::Uninitialized);
    QByteArray tag(sealTagBytes, Qt::Uninitialized);
    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int length = 0;
    int finalLength = 0;
    // The tag exists only after the final step, so it is fetched last.
    if (!context
        || EVP_EncryptInit_ex(
               context.get(), EVP_aes_256_gcm(), nullptr, cipherBytes(key), cipherBytes(nonce))
            != 1
        || EVP_EncryptUpdate(
               context.get(), cipherBytes(sealed), &length, cipherBytes(plain), int(plain.size()))
            != 1
        || EVP_EncryptFinal_ex(context.get(), cipherBytes(sealed) + length, &finalLength) != 1
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, sealTagBytes, cipherBytes(tag))
            != 1) {
        throw std::runtime_error("sealing failed");
    }
    // Nonce, ciphertext, tag: two 43-character tokens and a space are 87 bytes, sealed to 12 + 87
    // + 16 = 115, or 230 hex digits.
    return (nonce + sealed + tag).toHex().toStdString();
}

std::optional<QByteArray> openWithSecret(const QByteArray &secret, const std::string &sealedHex)
{
    const QByteArray all = QByteArray::fromHex(QByteArray::fromStdString(sealedHex));
    // Shorter input could not hold both nonce and tag; exactly 28 bytes means an empty ciphertext.
    if (all.size() < sealNonceBytes + sealTagBytes) {
        return std::nullopt;
    }
    const QByteArray key = sealKeyOf(secret);
    const QByteArray nonce = all.left(sealNonceBytes);
    QByteArray tag = all.right(sealTagBytes);
    const QByteArray sealed = all.mid(sealNonceBytes, all.size() - sealNonceBytes - sealTagBytes);
    QByteArray plain(sealed.size(), Qt::Uninitialized);
    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int length = 0;
    int finalLength = 0;
    // Decrypted bytes are unverified until the final step checks the tag, which must be set before
    // it.
    if (!context
        || EVP_DecryptInit_ex(
               context.get(), EVP_aes_256_gcm(), nullptr, cipherBytes(key), cipherBytes(nonce))
            != 1
        || EVP_DecryptUpdate(
               context.get(), cipherBytes(plain), &length, cipherBytes(sealed), int(sealed.size()))
            != 1
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, sealTagBytes, tag.data()) != 1
        || EVP_DecryptFinal_ex(context.get(), cipherBytes(plain) + length, &finalLength) != 1) {
        return std::nullopt;
    }
    return plain;
}

} // namespace korvane::server
