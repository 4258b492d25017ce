/*
 * Computes SHA-256 through one OpenSSL context per hash object: the constructor opens it, addData
 * feeds it in pieces and result closes it. The helpers for bytes, text and files each run one such
 * object from start to end.
 */
#include "base/sha256.h"

#include "base/open_ssl_start.h"

#include <QFile>

#include <openssl/evp.h>

namespace korvane {

namespace {
constexpr qsizetype kFileChunkBytes = 1 << 20;
}

struct Sha256::Context
{
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    ~Context() { EVP_MD_CTX_free(context); }
};

Sha256::Sha256()
{
    // Has to precede the EVP calls, as OpenSSL starting itself on demand would register its exit
    // clean-up.
    startOpenSsl();
    m_context = std::make_unique<Context>();
    EVP_DigestInit_ex(m_context->context, EVP_sha256(), nullptr);
}

// Defaulted here because unique_ptr needs the complete Context to delete it.
Sha256::~Sha256() = default;

void Sha256::addData(const char *data, qsizetype length)
{
    if (length > 0) {
        EVP_DigestUpdate(m_context->context, data, static_cast<size_t>(length));
    }
}

QByteArray Sha256::result()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(m_context->context, digest, &length);
    return QByteArray(reinterpret_cast<const char *>(digest), static_cast<qsizetype>(length));
}

QString sha256Hex(const QByteArray &data)
{
    Sha256 hash;
    hash.addData(data);
    return hash.hexResult();
}

QString sha256Hex(const QString &text)
{
    return sha256Hex(text.toUtf8());
}

QString sha256HexOfFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QString();
    }
    Sha256 hash;
    QByteArray chunk(kFileChunkBytes, Qt::Uninitialized);
    for (;;) {
        const qint64 read = file.read(chunk.data(), chunk.size());
        // A read that fails midway discards the partial hash; the empty string stays distinct,
        // since even an empty file hashes to 64 digits.
        if (read < 0) {
            return QString();
        }
        if (read == 0) {
            break;
        }
        hash.addData(chunk.constData(), read);
    }
    return hash.hexResult();
}

bool isSha256Hex(const QString &text)
{
    if (text.size() != 64) {
        return false;
    }
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // Upper-case digits are refused, matching the lower-case output of hexResult.
        if (!((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f'))) {
            return false;
        }
    }
    return true;
}

} // namespace korvane
