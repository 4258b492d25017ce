/*
 * Decides whether a failed session refresh is tried again and how long to wait first. waitAfter
 * checks the try count against the schedule, lets restoreRetryOf sort the failure by rethrowing
 * it, then merges the scheduled wait with the named one.
 */
#include "cloud/backend_restore_retry.h"

#include "base/service_failures.h"
#include "cloud/backend_client_failures.h"

#include <algorithm>

namespace korvane {

namespace {

// What a failed refresh says about asking again: nothing (no retry), or a wait the service
// may have named.
std::optional<std::optional<std::chrono::seconds>> restoreRetryOf(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const BackendAuthFailure &refusal) {
        const int status = refusal.status();
        if (status == 408 || status == 429 || status >= 500) {
            return refusal.retryAfter();
        }
    } catch (const TimeoutFailure &) {
        return std::optional<std::chrono::seconds>();
    } catch (const NetworkFailure &) {
        return std::optional<std::chrono::seconds>();
    } catch (...) {
    }
    return std::nullopt;
}

} // namespace

QList<std::chrono::milliseconds> BackendRestoreRetry::defaultSchedule()
{
    using std::chrono::seconds;
    return { seconds(1), seconds(2), seconds(4), seconds(8), seconds(15), seconds(30),
        seconds(60) };
}

std::optional<std::chrono::milliseconds> BackendRestoreRetry::waitAfter(
    const std::exception_ptr &failure, int failedTries) const
{
    // The bound also keeps the index below in range: with seven waits, seven failed tries give 60
    // s and eight give none.
    if (!failure || failedTries < 1 || failedTries > schedule.size()) {
        return std::nullopt;
    }
    const std::optional<std::optional<std::chrono::seconds>> retry = restoreRetryOf(failure);
    if (!retry) {
        return std::nullopt;
    }
    // A named 300 s is cut to 120 s, which beats the 1 s after the first failure; a named 5 s
    // after the fifth loses to 15 s.
    const std::chrono::milliseconds named =
        std::min(retry->value_or(std::chrono::seconds(0)), kLongestNamedWait);
    return std::max(schedule[failedTries - 1], named);
}

} // namespace korvane
