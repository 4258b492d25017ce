#pragma once

#include "base/json.h"
#include "teams/viewer_team_enums.h"
#include "teams/viewer_team_invitation.h"

#include <QList>
#include <QString>

namespace korvane {

// A team with the signed-in user's role in it; also what creating and accepting answer.
struct ViewerTeam
{
    QString id;
    QString name;
    ViewerTeamRole role = ViewerTeamRole::member;

    bool operator==(const ViewerTeam &) const = default;

    static ViewerTeam fromJson(const Json &value);
};

// The signed-in user's teams and the invitations addressed to the user.
struct ViewerTeamOverview
{
    QList<ViewerTeam> teams;
    QList<ViewerTeamInvitation> invitations;

    bool operator==(const ViewerTeamOverview &) const = default;

    static ViewerTeamOverview fromJson(const Json &value);
};

} // namespace korvane
