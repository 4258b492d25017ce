#pragma once

#include "teams/viewer_team_shared_project.h"

#include <QSet>
#include <QString>

namespace korvane {

// The news of shared projects: the paths ("<owner id>/<project id>") of projects newly shared
// with the user and of shared projects that changed since the user last looked.
struct ViewerTeamProjectNotifications
{
    QSet<QString> newProjects;
    QSet<QString> updatedProjects;

    bool operator==(const ViewerTeamProjectNotifications &) const = default;

    qsizetype count() const { return newProjects.size() + updatedProjects.size(); }
    bool isUnread(const ViewerTeamSharedProject &project) const
    {
        const QString path = project.project.projectKey();
        return newProjects.contains(path) || updatedProjects.contains(path);
    }
};

} // namespace korvane
