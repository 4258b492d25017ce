/*
 * Makes a certificate authority and a localhost server certificate in memory with OpenSSL and
 * hands both back as PEM text. The authority comes first, because the server certificate takes its
 * issuer name from it and is signed with its key. One routine builds both kinds and signs a
 * certificate with its own key when no issuer is given. A failed key, extension or signature ends
 * in an exception.
 */
#include "support/test_certificates.h"

#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>

namespace korvane::testing {
namespace {

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using CertPtr = std::unique_ptr<X509, decltype(&X509_free)>;

void check(bool ok, const char *what)
{
    if (!ok) {
        throw std::runtime_error(std::string("test certificate: ") + what);
    }
}

KeyPtr newKey()
{
    KeyPtr key(EVP_EC_gen("P-256"), &EVP_PKEY_free);
    check(key != nullptr, "key");
    return key;
}

// `value` is in OpenSSL's configuration syntax. The context names issuer and subject for values
// worked out from a certificate, such as "hash".
void addExtension(X509 *certificate, X509 *issuer, int nid, const char *value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION *extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    check(extension != nullptr, "extension");
    // The certificate stores its own copy, appended at the end by -1, so the extension made here
    // is freed afterwards.
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

// Pass `issuer` and `issuerKey` both or neither: the issuer's name and the signing key are chosen
// separately, and they have to belong together.
CertPtr newCertificate(
    EVP_PKEY *key, const char *commonName, X509 *issuer, EVP_PKEY *issuerKey, bool isAuthority)
{
    CertPtr certificate(X509_new(), &X509_free);
    // The field counts from zero: 2 means X.509 version 3, the one that allows extensions.
    X509_set_version(certificate.get(), 2);
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    // Keeps the number below 2^127, so its DER form needs no extra leading zero byte.
    serial[0] &= 0x7f;
    BIGNUM *number = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate.get()));
    BN_free(number);
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 24 * 3600);
    X509_set_pubkey(certificate.get(), key);
    X509_NAME *name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(
        name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>(commonName), -1, -1, 0);
    X509 *signer = issuer ? issuer : certificate.get();
    // Needs the subject set above: a self-signed certificate copies its own name here.
    X509_set_issuer_name(certificate.get(), X509_get_subject_name(signer));
    if (isAuthority) {
        // pathlen:0 lets this authority sign end certificates but no further authorities.
        addExtension(
            certificate.get(), signer, NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
        addExtension(certificate.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        addExtension(certificate.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(certificate.get(), signer, NID_key_usage, "critical,digitalSignature");
        addExtension(certificate.get(), signer, NID_ext_key_usage, "serverAuth");
        addExtension(
            certificate.get(), signer, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1,IP:::1");
    }
    // The hash is taken over the public key, so the key has to be set by now.
    addExtension(certificate.get(), signer, NID_subject_key_identifier, "hash");
    // Comes last, since the signature covers all fields and extensions before it. X509_sign
    // returns the signature's size, or 0 on failure.
    check(X509_sign(certificate.get(), issuerKey ? issuerKey : key, EVP_sha256()) > 0, "sign");
    return certificate;
}

QByteArray pemOf(X509 *certificate)
{
    BIO *bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, certificate);
    char *data = nullptr;
    // `data` points into the BIO's own memory, so the bytes are copied out before BIO_free.
    const long length = BIO_get_mem_data(bio, &data);
    QByteArray pem(data, int(length));
    BIO_free(bio);
    return pem;
}

QByteArray pemOf(EVP_PKEY *key)
{
    BIO *bio = BIO_new(BIO_s_mem());
    // Without a cipher the key is written unencrypted and loads without a passphrase.
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char *data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    QByteArray pem(data, int(length));
    BIO_free(bio);
    return pem;
}

} // namespace

TestCertificates makeTestCertificates()
{
    KeyPtr authorityKey = newKey();
    CertPtr authority =
        newCertificate(authorityKey.get(), "Korvane test CA", nullptr, nullptr, true);
    KeyPtr serverKey = newKey();
    CertPtr server =
        newCertificate(serverKey.get(), "localhost", authority.get(), authorityKey.get(), false);
    const QByteArray caPem = pemOf(authority.get());
    return TestCertificates{ caPem, pemOf(server.get()) + caPem, pemOf(serverKey.get()) };
}

} // namespace korvane::testing
