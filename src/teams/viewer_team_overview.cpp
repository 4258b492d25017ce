/*
 * Reads a team and the team overview from JSON through the team_json helpers; the overview hands
 * ViewerTeam::fromJson and ViewerTeamInvitation::fromJson to the list helper, which gives the two
 * lists their element readers.
 */
#include "teams/viewer_team_overview.h"

#include "teams/viewer_team_json_reading_p.h"

namespace korvane {

ViewerTeam ViewerTeam::fromJson(const Json &value)
{
    const Json &row = team_json::object(value);
    ViewerTeam team;
    team.id = team_json::id(row, "id");
    team.name = team_json::text(row, "name", 80);
    team.role = team_json::role(row);
    return team;
}

ViewerTeamOverview ViewerTeamOverview::fromJson(const Json &value)
{
    const Json &row = team_json::object(value);
    ViewerTeamOverview overview;
    overview.teams = team_json::list(row, "teams", ViewerTeam::fromJson);
    overview.invitations = team_json::list(row, "invitations", ViewerTeamInvitation::fromJson);
    return overview;
}

} // namespace korvane
