#include "platform/durable_file.h"

#include <windows.h>

namespace korvane {

namespace {

std::error_code lastError()
{
    return std::error_code(static_cast<int>(::GetLastError()), std::system_category());
}

// WriteFile takes at most a DWORD at a time.
constexpr std::size_t kMaxChunk = 1u << 30;

std::error_code writeAll(HANDLE file, const char *data, std::size_t length)
{
    while (length > 0) {
        const DWORD chunk = static_cast<DWORD>(length < kMaxChunk ? length : kMaxChunk);
        DWORD written = 0;
        if (!::WriteFile(file, data, chunk, &written, nullptr)) {
            return lastError();
        }
        data += written;
        length -= written;
    }
    return {};
}

} // namespace

std::error_code writeFileDurably(
    const std::filesystem::path &path, const char *data, std::size_t length)
{
    const HANDLE file = ::CreateFileW(
        path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return lastError();
    }
    std::error_code error = writeAll(file, data, length);
    if (!error && !::FlushFileBuffers(file)) {
        error = lastError();
    }
    if (!::CloseHandle(file) && !error) {
        error = lastError();
    }
    return error;
}

// With MOVEFILE_WRITE_THROUGH the call returns only once the move is on the disk; NTFS has no
// separate flush of a folder.
std::error_code renameDurably(const std::filesystem::path &from, const std::filesystem::path &to)
{
    if (!::MoveFileExW(
            from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return lastError();
    }
    return {};
}

// NTFS journals the creation of a folder; there is no flush of a folder to make.
std::error_code createFoldersDurably(const std::filesystem::path &folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return error;
}

} // namespace korvane
