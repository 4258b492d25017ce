/*
 * Turns 16 random bytes into the text of a UUID, with OpenSSL as the default source; a source that
 * throws ends the call before any text is made.
 */
#include "base/uuid_v4.h"

#include "base/open_ssl_start.h"

#include <openssl/rand.h>

#include <array>
#include <stdexcept>

namespace korvane {

void openSslRandomBytes(unsigned char *bytes, int size)
{
    startOpenSsl();
    if (RAND_bytes(bytes, size) != 1) {
        throw std::runtime_error("The secure random source gave no bytes.");
    }
}

QString makeUuidV4(const SecureRandomSource &source)
{
    std::array<unsigned char, 16> bytes{};
    source(bytes.data(), static_cast<int>(bytes.size()));
    // A byte 0xFF becomes 0x4F here and 0xBF at byte 8, so the 13th hex digit is 4 and the 17th is
    // 8, 9, a or b.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);
    const QString hex = QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(bytes.data()), bytes.size()).toHex());
    return hex.mid(0, 8) + u'-' + hex.mid(8, 4) + u'-' + hex.mid(12, 4) + u'-' + hex.mid(16, 4)
        + u'-' + hex.mid(20, 12);
}

} // namespace korvane
