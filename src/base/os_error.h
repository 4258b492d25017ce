#pragma once

#include <optional>
#include <system_error>

namespace korvane {

// Which numbering an operating-system error code belongs to. The same number means different
// things in each: 5 is EIO for POSIX but "access denied" for Windows, 3 is ESRCH for POSIX but
// "path not found" for Windows, so a code is never read without its category.
enum class OsErrorCategory { posix, windows };

// The error an operating-system call reported: errno for POSIX calls, GetLastError() for
// Windows calls.
struct OsError
{
    OsErrorCategory category = OsErrorCategory::posix;
    int code = 0;

    static OsError posix(int code) { return { OsErrorCategory::posix, code }; }
    static OsError windows(int code) { return { OsErrorCategory::windows, code }; }

    bool operator==(const OsError &) const = default;
};

// Resets the calling thread's last operating-system error, so that lastOsError() right after
// the next call tells what that call set and nothing older.
void clearLastOsError();

// The calling thread's last operating-system error (GetLastError() on Windows, errno
// elsewhere); none when the system reported none.
std::optional<OsError> lastOsError();

// The operating-system error a standard library error code carries: the generic category's
// codes are POSIX ones, the system category's are the system's own; none for other categories
// and for no error.
std::optional<OsError> osErrorOf(const std::error_code &code);

} // namespace korvane
