#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace korvane {

// Incremental SHA-256 over OpenSSL's EVP interface, which uses the processor's SHA
// instructions; hashing bounds how fast a package opens.
class Sha256
{
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256 &) = delete;
    Sha256 &operator=(const Sha256 &) = delete;

    void addData(const char *data, qsizetype length);
    void addData(const QByteArray &data) { addData(data.constData(), data.size()); }
    QByteArray result(); // 32 raw bytes; the hash cannot take more data afterwards
    QString hexResult() { return QString::fromLatin1(result().toHex()); }

private:
    struct Context;
    std::unique_ptr<Context> m_context;
};

// Lower-case hexadecimal SHA-256 of bytes.
QString sha256Hex(const QByteArray &data);
QString sha256Hex(const QString &text); // of the UTF-8 bytes

// Streams a file through the hash; nullopt-like empty string when it cannot be read.
QString sha256HexOfFile(const QString &path);

bool isSha256Hex(const QString &text);

} // namespace korvane
