#pragma once

#include "cloud/viewer_team_exception.h"
#include "cloud_await.h"

#include <optional>

namespace korvane::testing {

// The kind of the team failure `future` ends with, or none when it succeeds.
template <typename T>
std::optional<ViewerTeamFailure> teamFailureOf(QFuture<T> future)
{
    try {
        await(future);
    } catch (const ViewerTeamException &failure) {
        return failure.failure();
    }
    return std::nullopt;
}

} // namespace korvane::testing
