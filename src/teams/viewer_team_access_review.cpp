/*
 * Three nested readers turn one JSON object into an access review: the review hands each entry of
 * "projects" to the project reader, which hands "other_teams" to the source reader.
 */
#include "teams/viewer_team_access_review.h"

#include "teams/viewer_team_json_reading_p.h"

namespace korvane {

ViewerTeamAccessSource ViewerTeamAccessSource::fromJson(const Json &value)
{
    const Json &row = team_json::object(value);
    // The result is dropped because the struct has no field for it; the call matters only for what
    // it demands of "team_id".
    team_json::id(row, "team_id");
    ViewerTeamAccessSource source;
    source.teamName = team_json::text(row, "team_name", 80);
    source.expiresAt = team_json::date(row, "expires_at");
    return source;
}

ViewerTeamProjectAccessReview ViewerTeamProjectAccessReview::fromJson(const Json &value)
{
    const Json &row = team_json::object(value);
    ViewerTeamProjectAccessReview review;
    review.isOwner = team_json::boolean(row, "is_owner");
    review.otherAccessMayExist = team_json::boolean(row, "other_access_may_exist");
    // The project's own fields lie in this same row, not in a nested object, so the whole row is
    // passed on.
    review.project = ViewerTeamProjectRef::fromJson(row);
    review.otherTeams = team_json::list(row, "other_teams", ViewerTeamAccessSource::fromJson);
    return review;
}

ViewerTeamAccessReview ViewerTeamAccessReview::fromJson(const Json &value)
{
    const Json &row = team_json::object(value);
    ViewerTeamAccessReview review;
    review.teamId = team_json::id(row, "team_id");
    review.userId = team_json::id(row, "user_id");
    review.projects = team_json::list(row, "projects", ViewerTeamProjectAccessReview::fromJson);
    return review;
}

} // namespace korvane
