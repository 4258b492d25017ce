/*
 * Encrypts and decrypts small values with DPAPI. Both directions take the same path: the result
 * string is cleared, the input is wrapped without a copy, the system call allocates its output,
 * and takeOutput copies that into the string. An empty blob is refused before the system is asked.
 */
#include "platform/secret_protection.h"

#include <windows.h>

#include <dpapi.h>

namespace korvane {

namespace {

// Never shows a prompt; the blob is bound to the current user (no machine-wide flag).
constexpr DWORD kProtectFlags = CRYPTPROTECT_UI_FORBIDDEN;

std::error_code lastError()
{
    return std::error_code(static_cast<int>(::GetLastError()), std::system_category());
}

// The result only borrows the bytes, so they must outlive the system call. The const_cast is there
// because pbData is not const; both calls take this blob as input only.
DATA_BLOB blobOf(std::string_view bytes)
{
    DATA_BLOB blob;
    blob.cbData = static_cast<DWORD>(bytes.size());
    blob.pbData = reinterpret_cast<BYTE *>(const_cast<char *>(bytes.data()));
    return blob;
}

// Copies the system's output buffer and frees it with LocalFree whatever happens.
std::error_code takeOutput(DATA_BLOB &output, std::string &into)
{
    std::error_code error;
    // Catching a failed allocation here lets LocalFree still run and turns the exception into an
    // error code.
    try {
        into.assign(reinterpret_cast<const char *>(output.pbData), output.cbData);
    } catch (...) {
        error = std::make_error_code(std::errc::not_enough_memory);
    }
    ::LocalFree(output.pbData);
    return error;
}

} // namespace

SecretProtection secretProtection()
{
    return SecretProtection::userEncryption;
}

std::error_code protectSecret(std::string_view value, std::string &blob)
{
    blob.clear();
    DATA_BLOB input = blobOf(value);
    DATA_BLOB output = {};
    if (!::CryptProtectData(&input, nullptr, nullptr, nullptr, nullptr, kProtectFlags, &output)) {
        return lastError();
    }
    return takeOutput(output, blob);
}

std::error_code unprotectSecret(std::string_view blob, std::string &value)
{
    value.clear();
    if (blob.empty()) {
        return std::error_code(ERROR_INVALID_DATA, std::system_category());
    }
    DATA_BLOB input = blobOf(blob);
    DATA_BLOB output = {};
    if (!::CryptUnprotectData(&input, nullptr, nullptr, nullptr, nullptr, kProtectFlags, &output)) {
        return lastError();
    }
    return takeOutput(output, value);
}

} // namespace korvane
