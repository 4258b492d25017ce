#pragma once

#include <QByteArray>

#include <optional>
#include <string>

namespace korvane::server {

std::string sha256Hex(const QByteArray &bytes);
// A fresh secret of 32 random bytes, base64url without padding (tokens, links).
QByteArray randomToken();
// Constant-time comparison of two secrets.
bool secretsEqual(const QByteArray &left, const QByteArray &right);

// Bytes sealed (AES-256-GCM, as hex text) with a key derived from a secret that only its holder
// knows, so that what is stored beside the secret's SHA-256 tells nothing without the secret.
std::string sealWithSecret(const QByteArray &secret, const QByteArray &plain);
// The sealed bytes, or nothing when the text was not sealed with this secret.
std::optional<QByteArray> openWithSecret(const QByteArray &secret, const std::string &sealedHex);

} // namespace korvane::server
