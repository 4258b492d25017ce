#include "base/os_error.h"

#include <cerrno>

#ifdef _WIN32
#include <windows.h>
#endif

namespace korvane {

// Qt's file classes call the Win32 API on Windows and the C library elsewhere, so the last
// error of a failed Qt file operation lives in GetLastError() there and in errno here.
void clearLastOsError()
{
#ifdef _WIN32
    SetLastError(0);
#else
    errno = 0;
#endif
}

std::optional<OsError> lastOsError()
{
#ifdef _WIN32
    const DWORD code = GetLastError();
    if (code != 0) {
        return OsError::windows(static_cast<int>(code));
    }
#else
    const int code = errno;
    if (code != 0) {
        return OsError::posix(code);
    }
#endif
    return std::nullopt;
}

std::optional<OsError> osErrorOf(const std::error_code &code)
{
    if (!code) {
        return std::nullopt;
    }
    if (code.category() == std::generic_category()) {
        return OsError::posix(code.value());
    }
    if (code.category() == std::system_category()) {
#ifdef _WIN32
        return OsError::windows(code.value());
#else
        return OsError::posix(code.value());
#endif
    }
    return std::nullopt;
}

} // namespace korvane
