#pragma once

#include <filesystem>
#include <system_error>

namespace korvane {

// An exclusive lock on the first bytes of a file, taken at once or not at all (`tryLock`), or
// waited for (`lock`). The lock belongs to this object's open file, so two locks on one
// file exclude each other even inside one process, and the operating system drops it when
// the file is closed or the process ends, killed or not. Plain C++ without Qt, so that the
// Windows form builds with the cross compiler of the thumbnail provider and is tested there.
//
// Forms: file_lock_unix.cpp (an open-file-description lock, fcntl F_OFD_SETLK and
// F_OFD_SETLKW) and file_lock_win.cpp (LockFileEx, exclusive, failing at once or waiting).
class FileLock
{
public:
    enum class Outcome {
        locked, // this object holds the lock
        heldElsewhere, // another open file (a window, a process, another FileLock) holds it
        failed, // the file could not be opened or the system refused for another reason
    };

    FileLock() = default;
    ~FileLock() { unlock(); }
    FileLock(FileLock &&other) noexcept;
    FileLock &operator=(FileLock &&other) noexcept;
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    // Opens the file for appending (creating it empty when missing; its content is never
    // touched) and tries to lock its bytes 0 to 1. Anything held before is given back first.
    // On any outcome but `locked` the file is closed again and error() tells the system's
    // reason.
    Outcome tryLock(const std::filesystem::path &path);
    // The same, but waits while another open file holds the lock, so it ends `locked` or
    // `failed`. It blocks the calling thread: never call it on the UI thread.
    Outcome lock(const std::filesystem::path &path);
    // Gives the lock back by closing the file; nothing when none is held.
    void unlock();

    bool isLocked() const;
    const std::error_code &error() const { return m_error; }

private:
    Outcome take(const std::filesystem::path &path, bool wait);

#ifdef _WIN32
    void *m_handle = nullptr; // a HANDLE; null while nothing is held
#else
    int m_descriptor = -1;
#endif
    std::error_code m_error;
};

} // namespace korvane
