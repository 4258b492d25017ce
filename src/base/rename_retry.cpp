/*
 * Calls the given rename in a loop, pausing longer after each held-file refusal, and returns what
 * the last call reported.
 */
#include "base/rename_retry.h"

#include <thread>

namespace korvane {

bool isHeldFileFailure(const OsError &error)
{
    constexpr int accessDenied = 5;
    constexpr int sharingViolation = 32;
    constexpr int lockViolation = 33;
    return error.category == OsErrorCategory::windows
        && (error.code == accessDenied || error.code == sharingViolation
            || error.code == lockViolation);
}

std::optional<OsError> renameRetrying(
    const std::function<std::optional<OsError>()> &rename, const RenameRetry &retry)
{
    for (int attempt = 0;; ++attempt) {
        const std::optional<OsError> failure = rename();
        // `attempts` counts calls, not retries, so 3 allows two waits; the first call is made even
        // when it is 0.
        if (!failure || !isHeldFileFailure(*failure) || attempt + 1 >= retry.attempts) {
            return failure;
        }
        // A step of 10 ms gives waits of 10, 20, 30 ms.
        const std::chrono::milliseconds delay = retry.step * (attempt + 1);
        if (retry.wait) {
            retry.wait(delay);
        } else {
            std::this_thread::sleep_for(delay);
        }
    }
}

} // namespace korvane
