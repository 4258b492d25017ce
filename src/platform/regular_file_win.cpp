/*
 * Does the work of the POSIX form with Win32 handles: classifies names, opens regular files and
 * reads them, with failures given as system error codes. openEntry fills the handle, size and
 * modification time only after all its checks have passed. read and resolvedPath then use that
 * handle and not the name, while close clears it; a null handle means that nothing is open.
 * finalPathOf serves both resolvePath, which opens a handle just for the question, and
 * resolvedPath, which asks about the file already held.
 */
#include "platform/regular_file.h"

#include <windows.h>

#include <vector>

namespace korvane {

namespace {

std::error_code lastError()
{
    return std::error_code(static_cast<int>(::GetLastError()), std::system_category());
}

// Nothing there, or a folder on the way that is missing or not a folder.
bool isMissingEntry(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
        || error == ERROR_INVALID_NAME || error == ERROR_DIRECTORY;
}

// One of these bits is enough to rule an entry out. The reparse bit covers symbolic links and
// junctions, whatever they lead to.
constexpr DWORD kNotRegular =
    FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;

// FILETIME counts 100 ns from 1601; 11,644,473,600 s lie between 1601 and 1970.
constexpr std::int64_t kMicrosecondsFrom1601To1970 = 11644473600LL * 1000000;

std::int64_t microsecondsOf(const FILETIME &time)
{
    // Ten ticks make a microsecond: a count of 116,444,736,000,000,010 becomes
    // 11,644,473,600,000,001 and, less the offset, 1. Times before 1970 come out negative.
    const std::uint64_t ticks =
        (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    return static_cast<std::int64_t>(ticks / 10) - kMicrosecondsFrom1601To1970;
}

// The system answers "\\?\C:\..." or "\\?\UNC\server\share\..."; the plain forms are
// "C:\..." and "\\server\share\...".
std::filesystem::path withoutLongPrefix(const std::wstring &path)
{
    const std::wstring unc = L"\\\\?\\UNC\\";
    const std::wstring local = L"\\\\?\\";
    // The UNC form has to be tried first because it also begins with the shorter prefix:
    // "\\?\UNC\srv\a" becomes "\\srv\a", while cutting only the short prefix would leave
    // "UNC\srv\a".
    if (path.compare(0, unc.size(), unc) == 0) {
        return L"\\\\" + path.substr(unc.size());
    }
    if (path.compare(0, local.size(), local) == 0) {
        return path.substr(local.size());
    }
    return path;
}

std::error_code finalPathOf(HANDLE handle, std::filesystem::path &resolved)
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        // The result has two meanings: the length without the NUL when the path fits, or the size
        // needed when it does not. A path of 300 characters first answers 301, the buffer grows to
        // 302, and the next call returns 300. Looping also covers a path that grows between two
        // calls.
        const DWORD length = ::GetFinalPathNameByHandleW(handle, buffer.data(),
            static_cast<DWORD>(buffer.size()), FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) {
            return lastError();
        }
        if (length < buffer.size()) {
            resolved = withoutLongPrefix(std::wstring(buffer.data(), length));
            return {};
        }
        buffer.resize(length + 1); // the length asked for includes the terminating NUL
    }
}

} // namespace

std::error_code fileEntryTypeOf(const std::filesystem::path &path, FileEntryType &type)
{
    // The attributes are those of a link itself, not of its target, so a link is reported as
    // other.
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        if (isMissingEntry(error)) {
            type = FileEntryType::missing;
            return {};
        }
        return std::error_code(static_cast<int>(error), std::system_category());
    }
    type = (attributes & kNotRegular) ? FileEntryType::other : FileEntryType::regularFile;
    return {};
}

std::error_code resolvePath(const std::filesystem::path &path, std::filesystem::path &resolved)
{
    // Backup semantics open folders too; without FILE_FLAG_OPEN_REPARSE_POINT every link and
    // junction on the way is followed.
    const HANDLE handle = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return lastError();
    }
    // finalPathOf has already turned a failure into an error code, so CloseHandle cannot disturb
    // it.
    const std::error_code error = finalPathOf(handle, resolved);
    ::CloseHandle(handle);
    return error;
}

// FILE_FLAG_OPEN_REPARSE_POINT opens a link itself instead of its target, so the attribute check
// further down sees the reparse bit and answers notRegular. m_error is set only when the outcome
// is failed.
RegularFile::Outcome RegularFile::openEntry(const std::filesystem::path &path)
{
    // Sharing everything: the sibling program may replace or delete the file meanwhile, and
    // what was opened is what is read.
    const HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_READ,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (isMissingEntry(error)) {
            return Outcome::notRegular;
        }
        m_error = std::error_code(static_cast<int>(error), std::system_category());
        return Outcome::failed;
    }
    BY_HANDLE_FILE_INFORMATION information = {};
    // Asked before the file information, since a name may also open a pipe or a device, for which
    // that query can fail and would give failed instead of notRegular.
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
        ::CloseHandle(handle);
        return Outcome::notRegular;
    }
    if (!::GetFileInformationByHandle(handle, &information)) {
        m_error = lastError();
        ::CloseHandle(handle);
        return Outcome::failed;
    }
    if (information.dwFileAttributes & kNotRegular) {
        ::CloseHandle(handle);
        return Outcome::notRegular;
    }
    m_handle = handle;
    // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined.
    // High 1 and low 5 give 4,294,967,301 bytes.
    m_size =
        (static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
    m_modifiedMicroseconds = microsecondsOf(information.ftLastWriteTime);
    return Outcome::opened;
}

void RegularFile::close()
{
    // Null is the only mark of a closed object; openEntry returns before storing
    // INVALID_HANDLE_VALUE, so that value needs no test here.
    if (m_handle) {
        ::CloseHandle(static_cast<HANDLE>(m_handle));
        m_handle = nullptr;
    }
    m_size = 0;
    m_modifiedMicroseconds = 0;
}

bool RegularFile::isOpen() const
{
    return m_handle != nullptr;
}

std::error_code RegularFile::read(std::size_t limit, std::string &bytes) const
{
    bytes.clear();
    if (!m_handle) {
        return std::make_error_code(std::errc::bad_file_descriptor);
    }
    bytes.resize(limit);
    std::size_t filled = 0;
    while (filled < limit) {
        // Each read names its offset, so the handle's own position plays no part.
        OVERLAPPED at = {};
        // The offset is split into 32-bit halves: 4,294,967,301 gives Offset 5 and OffsetHigh 1.
        at.Offset = static_cast<DWORD>(filled);
        at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(filled) >> 32);
        const std::size_t wanted = limit - filled;
        // ReadFile takes a 32-bit count, so one request is capped at 1 GiB; a limit of 3 GiB takes
        // at least three rounds.
        const DWORD chunk = static_cast<DWORD>(wanted < (1u << 30) ? wanted : (1u << 30));
        DWORD got = 0;
        if (!::ReadFile(static_cast<HANDLE>(m_handle), bytes.data() + filled, chunk, &got, &at)) {
            const DWORD error = ::GetLastError();
            // With an OVERLAPPED offset, reading at the end of the file fails with this code. It
            // only means the file is shorter than limit, so the bytes read so far are kept and the
            // call succeeds.
            if (error == ERROR_HANDLE_EOF) {
                break;
            }
            bytes.clear();
            return std::error_code(static_cast<int>(error), std::system_category());
        }
        if (got == 0) {
            break;
        }
        filled += got;
    }
    bytes.resize(filled);
    return {};
}

std::error_code RegularFile::resolvedPath(std::filesystem::path &resolved) const
{
    if (!m_handle) {
        return std::make_error_code(std::errc::bad_file_descriptor);
    }
    return finalPathOf(static_cast<HANDLE>(m_handle), resolved);
}

} // namespace korvane
