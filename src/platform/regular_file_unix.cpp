/*
 * Classifies, opens and reads regular files through POSIX calls, handing system failures back as
 * error codes. openEntry opens a name without following a link at its end, checks the type on the
 * open descriptor, and only then stores descriptor, size and modification time in the object. read
 * and resolvedPath work from that descriptor alone, so renaming the file after the open does not
 * change which file they see. Both answer bad_file_descriptor while no descriptor is held, the
 * state close returns to.
 */
#include "platform/regular_file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace korvane {

namespace {

std::error_code lastErrno()
{
    return std::error_code(errno, std::generic_category());
}

// Nothing there, or a folder on the way that is missing or not a folder.
bool isMissingEntry(int error)
{
    return error == ENOENT || error == ENOTDIR;
}

// An open with O_NOFOLLOW refuses a link at the name itself with ELOOP (EMLINK on some BSDs).
bool isLinkRefusal(int error)
{
    return error == ELOOP || error == EMLINK;
}

std::int64_t microsecondsOf(const struct timespec &time)
{
    // Nanoseconds are cut down to whole microseconds: 5 s and 1,999 ns give 5,000,001.
    return static_cast<std::int64_t>(time.tv_sec) * 1000000 + time.tv_nsec / 1000;
}

std::error_code resolveName(const char *name, std::filesystem::path &resolved)
{
    // Given a null buffer, realpath allocates the answer with malloc, so it must go back through
    // free. Every part of the name has to exist; on failure resolved keeps its old value.
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(name, nullptr), &std::free);
    if (!real) {
        return lastErrno();
    }
    resolved = real.get();
    return {};
}

} // namespace

std::error_code fileEntryTypeOf(const std::filesystem::path &path, FileEntryType &type)
{
    struct stat status = {};
    // lstat describes a link itself, so a link to a regular file comes out as other, which matches
    // openEntry refusing it.
    if (::lstat(path.c_str(), &status) != 0) {
        if (isMissingEntry(errno)) {
            type = FileEntryType::missing;
            return {};
        }
        return lastErrno();
    }
    type = S_ISREG(status.st_mode) ? FileEntryType::regularFile : FileEntryType::other;
    return {};
}

std::error_code resolvePath(const std::filesystem::path &path, std::filesystem::path &resolved)
{
    return resolveName(path.c_str(), resolved);
}

RegularFile::Outcome RegularFile::openEntry(const std::filesystem::path &path)
{
    int descriptor = -1;
    do {
        // The type is known only after the open, so the open itself must be harmless for other
        // kinds of entry: O_NONBLOCK keeps a FIFO without a writer from blocking, and O_NOCTTY
        // keeps a terminal from becoming the controlling one.
        descriptor =
            ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) {
        if (isMissingEntry(errno) || isLinkRefusal(errno)) {
            return Outcome::notRegular;
        }
        m_error = lastErrno();
        return Outcome::failed;
    }
    struct stat status = {};
    if (::fstat(descriptor, &status) != 0) {
        // Taken before close, which may overwrite errno.
        m_error = lastErrno();
        ::close(descriptor);
        return Outcome::failed;
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return Outcome::notRegular;
    }
    m_descriptor = descriptor;
    m_size = static_cast<std::uint64_t>(status.st_size);
    m_modifiedMicroseconds = microsecondsOf(status.st_mtim);
    return Outcome::opened;
}

void RegularFile::close()
{
    if (m_descriptor >= 0) {
        ::close(m_descriptor);
        m_descriptor = -1;
    }
    m_size = 0;
    m_modifiedMicroseconds = 0;
}

bool RegularFile::isOpen() const
{
    return m_descriptor >= 0;
}

std::error_code RegularFile::read(std::size_t limit, std::string &bytes) const
{
    bytes.clear();
    if (m_descriptor < 0) {
        return std::make_error_code(std::errc::bad_file_descriptor);
    }
    bytes.resize(limit);
    std::size_t filled = 0;
    while (filled < limit) {
        // pread names its offset, so each call of read starts at byte 0 and leaves the
        // descriptor's position alone. It may return less than asked: with a limit of 10, a first
        // answer of 4 leads to a request for 6 bytes at offset 4.
        const ssize_t got = ::pread(
            m_descriptor, bytes.data() + filled, limit - filled, static_cast<off_t>(filled));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            const std::error_code error = lastErrno();
            bytes.clear();
            return error;
        }
        if (got == 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    bytes.resize(filled);
    return {};
}

std::error_code RegularFile::resolvedPath(std::filesystem::path &resolved) const
{
    if (m_descriptor < 0) {
        return std::make_error_code(std::errc::bad_file_descriptor);
    }
#ifdef __linux__
    // The kernel's name of the open file: where it lies now, whatever its name did since.
    const std::string link = "/proc/self/fd/" + std::to_string(m_descriptor);
    char target[PATH_MAX + 1];
    const ssize_t length = ::readlink(link.c_str(), target, PATH_MAX);
    if (length < 0) {
        return lastErrno();
    }
    // readlink writes no terminating NUL, so the returned length marks the end.
    resolved = std::string(target, static_cast<std::size_t>(length));
    return {};
#else
    char target[PATH_MAX];
    if (::fcntl(m_descriptor, F_GETPATH, target) != 0) {
        return lastErrno();
    }
    resolved = target;
    return {};
#endif
}

} // namespace korvane
