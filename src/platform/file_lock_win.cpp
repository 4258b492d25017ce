#include "platform/file_lock.h"

#include <windows.h>

namespace korvane {

namespace {

// The first two bytes, as every window of the app locks them; the file itself stays empty,
// and a lock may lie past a file's end.
constexpr DWORD kLockedLengthLow = 2;

HANDLE openForLocking(const std::filesystem::path &path)
{
    // LockFileEx needs read or write access. Others may open, read and even delete the file
    // meanwhile; only the locked range is exclusive.
    return ::CreateFileW(path.c_str(), GENERIC_WRITE,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
        FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::error_code lastError()
{
    return std::error_code(static_cast<int>(::GetLastError()), std::system_category());
}

} // namespace

FileLock::FileLock(FileLock &&other) noexcept
    : m_handle(other.m_handle)
    , m_error(other.m_error)
{
    other.m_handle = nullptr;
}

FileLock &FileLock::operator=(FileLock &&other) noexcept
{
    if (this != &other) {
        unlock();
        m_handle = other.m_handle;
        m_error = other.m_error;
        other.m_handle = nullptr;
    }
    return *this;
}

FileLock::Outcome FileLock::tryLock(const std::filesystem::path &path)
{
    return take(path, false);
}

FileLock::Outcome FileLock::lock(const std::filesystem::path &path)
{
    return take(path, true);
}

FileLock::Outcome FileLock::take(const std::filesystem::path &path, bool wait)
{
    unlock();
    m_error.clear();
    const HANDLE handle = openForLocking(path);
    if (handle == INVALID_HANDLE_VALUE) {
        m_error = lastError();
        return Outcome::failed;
    }
    OVERLAPPED start = {}; // offset 0
    // The handle is synchronous, so a waiting LockFileEx returns only once the lock is taken.
    const DWORD flags = LOCKFILE_EXCLUSIVE_LOCK | (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
    if (!::LockFileEx(handle, flags, 0, kLockedLengthLow, 0, &start)) {
        const DWORD error = ::GetLastError();
        ::CloseHandle(handle);
        m_error = std::error_code(static_cast<int>(error), std::system_category());
        return !wait && error == ERROR_LOCK_VIOLATION ? Outcome::heldElsewhere : Outcome::failed;
    }
    m_handle = handle;
    return Outcome::locked;
}

void FileLock::unlock()
{
    if (m_handle != nullptr) {
        ::CloseHandle(static_cast<HANDLE>(m_handle)); // closing the handle drops its locks
        m_handle = nullptr;
    }
}

bool FileLock::isLocked() const
{
    return m_handle != nullptr;
}

} // namespace korvane
