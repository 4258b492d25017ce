#pragma once

#include <QList>

#include <chrono>
#include <exception>
#include <optional>

namespace korvane {

// When the start's restore of a stored session asks the service again after a refresh that
// came to nothing. A service that refused the refresh token has ended the session: no retry.
// A busy one (429), a failing one (408, 5xx) or no answer at all is asked again after the
// schedule's wait for that try, or the wait the service named (Retry-After) when that is
// longer, until the schedule has run out; the app then starts signed out.
struct BackendRestoreRetry
{
    // About two minutes in all, long enough for a crowd behind one address that starts
    // together to be let through a few at a time.
    static QList<std::chrono::milliseconds> defaultSchedule();
    // A named wait beyond this is taken as this.
    static constexpr std::chrono::seconds kLongestNamedWait{ 120 };

    // The waits before the second try, the third, ...
    QList<std::chrono::milliseconds> schedule = defaultSchedule();

    // The wait before the next try after `failedTries` tries, the last of which failed with
    // `failure`; none when the restore should give up.
    std::optional<std::chrono::milliseconds> waitAfter(
        const std::exception_ptr &failure, int failedTries) const;
};

} // namespace korvane
