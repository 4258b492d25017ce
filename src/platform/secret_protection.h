#pragma once

#include <string>
#include <string_view>
#include <system_error>

namespace korvane {

// Protection of small secrets (a sign-in session) that the app keeps in files for this user.
// Plain C++ without Qt, so that the Windows form builds with the cross compiler and is tested
// under wine.
//
// Forms: secret_protection_win.cpp (DPAPI: the blob can be opened only by this Windows user)
// and secret_protection_portable.cpp (no encryption: the bytes stay as they are, and only the
// owner-only mode of the files that hold them keeps other users out).
enum class SecretProtection {
    userEncryption, // the blob is encrypted for the signed-in system user
    ownerOnlyFile, // the blob is the plain value; the file's owner-only mode is all the guard
};

// Which protection this system's form gives, so that callers can say what they promise.
SecretProtection secretProtection();

// Turns the value into the blob to store. On failure the error is the system's code (on
// Windows the last-error code of the failing call) and `blob` is left empty.
std::error_code protectSecret(std::string_view value, std::string &blob);

// Turns a stored blob back into its value. A blob of another user, a damaged or an empty one
// fails with the system's code.
std::error_code unprotectSecret(std::string_view blob, std::string &value);

} // namespace korvane
