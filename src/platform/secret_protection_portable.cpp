#include "platform/secret_protection.h"

#include <cerrno>

namespace korvane {

// This system has no per-user encryption service the app could rely on without a desktop
// session (a keyring may be locked or absent), so the value is stored as it is; the files are
// created owner-only (0600) by the durable writes, which is what keeps other users out.
SecretProtection secretProtection()
{
    return SecretProtection::ownerOnlyFile;
}

std::error_code protectSecret(std::string_view value, std::string &blob)
{
    blob.assign(value.data(), value.size());
    return {};
}

std::error_code unprotectSecret(std::string_view blob, std::string &value)
{
    value.clear();
    if (blob.empty()) {
        // An empty file is what a write cut short leaves; it never holds a value.
        return std::error_code(EINVAL, std::generic_category());
    }
    value.assign(blob.data(), blob.size());
    return {};
}

} // namespace korvane
