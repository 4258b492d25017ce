/*
 * Puts file bytes, renames and new folders on the disk with fsync, stopping at the first error.
 * The system calls report failure through errno, which is turned into an error code before a later
 * call can overwrite it. writeFileDurably flushes the file but not its folder entry; a
 * renameDurably that follows flushes the folder holding the new name.
 */
#include "platform/durable_file.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <vector>

namespace korvane {

namespace {

std::error_code lastError()
{
    return std::error_code(errno, std::generic_category());
}

int openRetrying(const char *path, int flags, mode_t mode = 0)
{
    int descriptor = -1;
    do {
        descriptor = ::open(path, flags | O_CLOEXEC, mode);
    } while (descriptor < 0 && errno == EINTR);
    return descriptor;
}

// write may accept fewer bytes than asked, so the loop moves on by what was taken: of 10 bytes
// with 4 written, 6 remain at data + 4. A call interrupted by a signal wrote nothing and is
// repeated.
std::error_code writeAll(int descriptor, const char *data, std::size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(descriptor, data, length);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return lastError();
        }
        data += written;
        length -= static_cast<std::size_t>(written);
    }
    return {};
}

// A rename changes the folder, not the file: only a flush of the folder makes the new entry
// durable.
std::error_code flushFolder(const std::filesystem::path &folder)
{
    // A bare name such as "a.txt" has an empty parent path, which cannot be opened; the current
    // folder is meant.
    const std::filesystem::path name = folder.empty() ? std::filesystem::path(".") : folder;
    const int descriptor = openRetrying(name.c_str(), O_RDONLY | O_DIRECTORY);
    if (descriptor < 0) {
        return lastError();
    }
    std::error_code error;
    if (::fsync(descriptor) != 0) {
        error = lastError();
    }
    ::close(descriptor);
    return error;
}

} // namespace

std::error_code writeFileDurably(
    const std::filesystem::path &path, const char *data, std::size_t length)
{
    // Owner-only: the app's per-user files hold the user's unpublished work.
    const int descriptor = openRetrying(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (descriptor < 0) {
        return lastError();
    }
    std::error_code error = writeAll(descriptor, data, length);
    if (!error && ::fsync(descriptor) != 0) {
        error = lastError();
    }
    // The descriptor is closed after a failure too, but an error from close counts only when
    // nothing failed before it.
    if (::close(descriptor) != 0 && !error) {
        error = lastError();
    }
    return error;
}

std::error_code renameDurably(const std::filesystem::path &from, const std::filesystem::path &to)
{
    if (::rename(from.c_str(), to.c_str()) != 0) {
        return lastError();
    }
    return flushFolder(to.parent_path());
}

std::error_code createFoldersDurably(const std::filesystem::path &folder)
{
    // Collected before anything is created, deepest first: for "a/b" with neither present, "a/b"
    // and then "a", whose parents "a" and "." are flushed below.
    std::vector<std::filesystem::path> missing;
    std::error_code error;
    for (std::filesystem::path level = folder;
         !level.empty() && level != level.parent_path() && !std::filesystem::exists(level, error);
         level = level.parent_path()) {
        missing.push_back(level);
    }
    std::filesystem::create_directories(folder, error);
    if (error) {
        return error;
    }
    for (const std::filesystem::path &created : missing) {
        if (const std::error_code flushError = flushFolder(created.parent_path())) {
            return flushError;
        }
    }
    return {};
}

} // namespace korvane
