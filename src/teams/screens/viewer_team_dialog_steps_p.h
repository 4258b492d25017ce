#pragma once

#include "cloud/screens/cloud_screen_async.h"
#include "cloud/viewer_team_exception.h"
#include "teams/screens/viewer_team_dialog_controller.h"

#include <optional>

namespace korvane {

// The team failure kind of `failure`, none for any other failure.
inline std::optional<ViewerTeamFailure> teamFailureOf(std::exception_ptr failure)
{
    if (!failure) {
        return std::nullopt;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const ViewerTeamException &team) {
        return team.failure();
    } catch (...) {
        return std::nullopt;
    }
}

// The text of a team failure's kind, else `fallback`.
inline QString teamFailureText(std::exception_ptr failure, const QString &fallback)
{
    const std::optional<ViewerTeamFailure> kind = teamFailureOf(failure);
    return kind ? viewerTeamFailureMessage(*kind) : fallback;
}

// Awaits one call of an action: `onValue` runs only while the ticket is current; a stale
// answer ends the action quietly and a failure ends it with that failure.
template <typename T, typename OnValue>
void ViewerTeamDialogController::step(quint64 ticket, QFuture<T> future, Done done, OnValue onValue)
{
    whenCloudStepDone(
        this, std::move(future),
        [this, ticket, done, onValue = std::move(onValue)](auto &&...value) mutable {
            if (!isCurrent(ticket)) {
                done({});
                return;
            }
            onValue(std::forward<decltype(value)>(value)...);
        },
        [done](std::exception_ptr failure) { done(failure); });
}

} // namespace korvane
