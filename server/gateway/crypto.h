#pragma once

#include <QByteArray>

#include <string>

namespace korvane::server {

std::string sha256Hex(const QByteArray &bytes);
// A fresh secret of 32 random bytes, base64url without padding (tokens, links).
QByteArray randomToken();
// Constant-time comparison of two secrets.
bool secretsEqual(const QByteArray &left, const QByteArray &right);

} // namespace korvane::server
