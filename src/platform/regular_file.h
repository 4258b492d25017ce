#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

namespace korvane {

// What stands at a path itself, a link there not followed.
enum class FileEntryType {
    missing,
    regularFile,
    other, // a folder, a symbolic link or junction, a pipe, a device
};

// The type of the entry at `path`; an error only when the system could not tell (a missing
// entry, or a missing folder on the way, is no error). Plain C++ without Qt.
std::error_code fileEntryTypeOf(const std::filesystem::path &path, FileEntryType &type);

// The path the file system resolves `path` to, every symbolic link and junction on the way
// followed, as an absolute path without "." or ".." (under Windows without the "\\?\" prefix
// of the system's answer). The entry must exist.
std::error_code resolvePath(const std::filesystem::path &path, std::filesystem::path &resolved);

// A regular file opened for reading once, so that what is checked is what is read: the open
// does not follow a link at the file's own name and does not wait (a pipe named like the file
// is refused, not read), and the size, time and resolved path come from the open file, not
// from its name again. Plain C++ without Qt, so that the Windows form builds with the cross
// compiler and is tested under wine.
//
// Forms: regular_file.cpp (shared), regular_file_unix.cpp (O_NOFOLLOW | O_NONBLOCK, fstat,
// /proc/self/fd) and regular_file_win.cpp (FILE_FLAG_OPEN_REPARSE_POINT,
// GetFileInformationByHandle, GetFinalPathNameByHandleW).
class RegularFile
{
public:
    enum class Outcome {
        opened,
        notRegular, // nothing there, or a link, folder, pipe or device
        failed, // the system refused (error() tells why)
    };

    RegularFile() = default;
    ~RegularFile() { close(); }
    RegularFile(const RegularFile &) = delete;
    RegularFile &operator=(const RegularFile &) = delete;

    Outcome open(const std::filesystem::path &path);
    void close();
    bool isOpen() const;
    const std::error_code &error() const { return m_error; }

    // The open file's length and last modification, microseconds since 1970 UTC.
    std::uint64_t size() const { return m_size; }
    std::int64_t modifiedMicroseconds() const { return m_modifiedMicroseconds; }

    // Reads from the start until the end or `limit` bytes, whichever comes first, so a file
    // that grows after the open is never read past the limit.
    std::error_code read(std::size_t limit, std::string &bytes) const;

    // Where the open file lies, as resolvePath gives it.
    std::error_code resolvedPath(std::filesystem::path &resolved) const;

private:
    // The form's open of an entry that looked like a regular file.
    Outcome openEntry(const std::filesystem::path &path);

#ifdef _WIN32
    void *m_handle = nullptr; // a HANDLE; null while closed
#else
    int m_descriptor = -1;
#endif
    std::uint64_t m_size = 0;
    std::int64_t m_modifiedMicroseconds = 0;
    std::error_code m_error;
};

} // namespace korvane
