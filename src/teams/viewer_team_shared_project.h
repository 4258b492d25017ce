#pragma once

#include <QSet>
#include <QString>

namespace korvane {

// A cloud project as another account shares it: whose it is and which one.
struct ViewerTeamProjectRef
{
    QString ownerId;
    QString projectId;

    bool operator==(const ViewerTeamProjectRef &) const = default;
};

// A project shared with the signed-in account, read-only; archived photos stay hidden from it.
struct ViewerTeamSharedProject
{
    ViewerTeamProjectRef project;
    QSet<QString> archivedPhotoIds;

    bool operator==(const ViewerTeamSharedProject &) const = default;
};

} // namespace korvane
