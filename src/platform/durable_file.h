#pragma once

#include <cstddef>
#include <filesystem>
#include <system_error>

namespace korvane {

// Writes that survive a power cut, not only a killed process: the bytes reach the disk before
// the file is renamed into place, and the rename itself is flushed. Plain C++ without Qt, so
// that the Windows form builds with the cross compiler and is tested under wine.
//
// Forms: durable_file_unix.cpp (fsync of the file, and of its folder after a rename) and
// durable_file_win.cpp (FlushFileBuffers, MoveFileExW with write-through).

// Creates the file anew (replacing one of that name), writes the bytes and flushes them to
// the disk before closing it. Returns the system's error, or an empty code.
std::error_code writeFileDurably(
    const std::filesystem::path &path, const char *data, std::size_t length);

// Renames `from` to `to`, replacing a file there, and flushes the change of the folder so
// that the new name outlives a power cut. Returns the system's error, or an empty code.
std::error_code renameDurably(const std::filesystem::path &from, const std::filesystem::path &to);

// Creates the folder and any missing parents, flushing each new entry in its parent folder, so
// that files renamed into a new folder are not lost with the folder itself. Returns the
// system's error, or an empty code; an existing folder is no error.
std::error_code createFoldersDurably(const std::filesystem::path &folder);

} // namespace korvane
