#pragma once

#include "cloud/library/viewer_cloud_backup.h"
#include "cloud/library/viewer_cloud_card_image.h"
#include "cloud/library/viewer_cloud_project_head.h"

#include <QHash>
#include <QList>

#include <optional>

namespace korvane {

// A cloud project as the library lists it: its current revision and every revision known.
struct ViewerCloudProject
{
    QString projectId;
    QString projectName;
    ViewerCloudBackup latestBackup;
    QList<ViewerCloudBackup> backups; // newest createdAt first
    std::optional<ViewerCloudProjectCardImageSelection> cardImageSelection;

    bool operator==(const ViewerCloudProject &) const = default;

    // The owner's inbox of photos sent from the phone: "neurejeno" trimmed, any case.
    static bool isInboxProjectName(const QString &name);
    bool isInbox() const { return isInboxProjectName(projectName); }

    ViewerCloudProject withProjectName(const QString &name) const;
    // Throws FormatException when the selection belongs to another owner or project.
    ViewerCloudProject withCardImageSelection(
        const ViewerCloudProjectCardImageSelection &selection) const;
    // Without an image: the same project without any selection.
    ViewerCloudProject withCardImage(
        const std::optional<ViewerCloudProjectCardImageSelection> &selection) const;

    // Groups revisions into projects, in project order (the inbox first, then the latest
    // revision's creation, newest first). A head naming a revision that its project lacks
    // fails with "Cloud project head references a missing revision.".
    static QList<ViewerCloudProject> fromBackups(const QList<ViewerCloudBackup> &backups,
        const QHash<QString, ViewerCloudProjectHead> &headsByProject,
        const QHash<QString, ViewerCloudProjectCardImageSelection>
            &cardImageSelectionsByProject = {});
};

// A project with revisions but no head while the heads are authoritative: listed apart, not
// openable until it is safely synchronised.
struct ViewerCloudUnavailableProject
{
    QString projectId;
    QString projectName;

    bool operator==(const ViewerCloudUnavailableProject &) const = default;
};

} // namespace korvane
