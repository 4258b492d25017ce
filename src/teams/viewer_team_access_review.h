#pragma once

#include "base/instant.h"
#include "base/json.h"
#include "teams/viewer_team_shared_project.h"

#include <QList>
#include <QString>

#include <optional>

namespace korvane {

// Another team through which a member also sees a project, and until when.
struct ViewerTeamAccessSource
{
    QString teamName;
    std::optional<Instant> expiresAt;

    bool operator==(const ViewerTeamAccessSource &) const = default;

    static ViewerTeamAccessSource fromJson(const Json &value);
};

// One project a revocation would touch, and what access to it would remain.
struct ViewerTeamProjectAccessReview
{
    ViewerTeamProjectRef project;
    bool isOwner = false;
    QList<ViewerTeamAccessSource> otherTeams;
    bool otherAccessMayExist = false;

    bool operator==(const ViewerTeamProjectAccessReview &) const = default;

    static ViewerTeamProjectAccessReview fromJson(const Json &value);
};

// What revoking a member of a team would take away.
struct ViewerTeamAccessReview
{
    QString teamId;
    QString userId;
    QList<ViewerTeamProjectAccessReview> projects;

    bool operator==(const ViewerTeamAccessReview &) const = default;

    static ViewerTeamAccessReview fromJson(const Json &value);
};

} // namespace korvane
