#pragma once

#include "base/os_error.h"

#include <chrono>
#include <functional>
#include <optional>

namespace korvane {

// Windows refuses to rename onto a file that another process holds open without delete
// sharing, as access denied (5), a sharing violation (32) or a lock violation (33); such a
// holder (a reader of the file, a virus scanner) usually lets go within moments. The same
// numbers mean other things in POSIX, where no such refusal exists.
bool isHeldFileFailure(const OsError &error);

// How a rename onto a held file is tried again: when attempt i (counted from 0) fails as held
// and attempts are left, wait (i + 1) × step and try again. One attempt: no retry.
struct RenameRetry
{
    int attempts = 1;
    std::chrono::milliseconds step{ 0 };
    // Waits between attempts; empty: the calling thread sleeps.
    std::function<void(std::chrono::milliseconds)> wait;
};

// Calls `rename` until it succeeds, fails in another way than held, or the attempts are spent.
// Returns the last failure, or none. Plain C++, shared by the Windows checks under wine.
std::optional<OsError> renameRetrying(
    const std::function<std::optional<OsError>()> &rename, const RenameRetry &retry);

} // namespace korvane
