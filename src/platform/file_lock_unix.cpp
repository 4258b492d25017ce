#include "platform/file_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#if !defined(F_OFD_SETLK)
#include <sys/file.h>
#endif

namespace korvane {

namespace {

// The first two bytes, as every window of the app locks them; the file itself stays empty,
// and a lock may lie past a file's end.
constexpr off_t kLockedStart = 0;
constexpr off_t kLockedLength = 2;

int openForLocking(const std::filesystem::path &path)
{
    int descriptor = -1;
    do {
        descriptor = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    } while (descriptor < 0 && errno == EINTR);
    return descriptor;
}

// Open-file-description locks belong to the open file, not to the process as classic POSIX
// record locks (F_SETLK) do: with those a second lock of the same process would succeed, and
// closing any descriptor of the file would drop the lock.
int lockExclusively(int descriptor, bool wait)
{
    int result = 0;
    do {
#if defined(F_OFD_SETLK)
        struct flock range = {};
        range.l_type = F_WRLCK;
        range.l_whence = SEEK_SET;
        range.l_start = kLockedStart;
        range.l_len = kLockedLength;
        range.l_pid = 0; // required to be zero for open-file-description locks
        result = ::fcntl(descriptor, wait ? F_OFD_SETLKW : F_OFD_SETLK, &range);
#else
        // Systems without them (macOS) have flock, which also belongs to the open file; it
        // covers the whole file, which is the same here since nobody locks other bytes.
        result = ::flock(descriptor, wait ? LOCK_EX : LOCK_EX | LOCK_NB);
#endif
    } while (result != 0 && wait && errno == EINTR); // a signal cut the wait short
    return result;
}

bool isHeldElsewhere(int error)
{
    return error == EAGAIN || error == EACCES || error == EWOULDBLOCK;
}

} // namespace

FileLock::FileLock(FileLock &&other) noexcept
    : m_descriptor(other.m_descriptor)
    , m_error(other.m_error)
{
    other.m_descriptor = -1;
}

FileLock &FileLock::operator=(FileLock &&other) noexcept
{
    if (this != &other) {
        unlock();
        m_descriptor = other.m_descriptor;
        m_error = other.m_error;
        other.m_descriptor = -1;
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
    const int descriptor = openForLocking(path);
    if (descriptor < 0) {
        m_error = std::error_code(errno, std::generic_category());
        return Outcome::failed;
    }
    if (lockExclusively(descriptor, wait) != 0) {
        const int error = errno;
        ::close(descriptor);
        m_error = std::error_code(error, std::generic_category());
        return !wait && isHeldElsewhere(error) ? Outcome::heldElsewhere : Outcome::failed;
    }
    m_descriptor = descriptor;
    return Outcome::locked;
}

void FileLock::unlock()
{
    if (m_descriptor >= 0) {
        ::close(m_descriptor); // closing the last descriptor of the open file drops the lock
        m_descriptor = -1;
    }
}

bool FileLock::isLocked() const
{
    return m_descriptor >= 0;
}

} // namespace korvane
