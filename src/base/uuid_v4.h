#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace korvane {

// Fills the buffer with `size` bytes of a secure random source, or throws.
using SecureRandomSource = std::function<void(unsigned char *bytes, int size)>;

// OpenSSL's generator; throws std::runtime_error when it cannot give bytes.
void openSslRandomBytes(unsigned char *bytes, int size);

// A random version-4 UUID from 16 bytes of the source: byte 6 gets 0x40 over its low four
// bits, byte 8 gets 0x80 over its low six bits; 32 lower-case hex digits in groups of
// 8-4-4-4-12.
QString makeUuidV4(const SecureRandomSource &source = openSslRandomBytes);

} // namespace korvane
