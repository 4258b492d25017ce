#pragma once

#include "model/korvane_folder.h"
#include "model/korvane_project.h"
#include "model/korvane_space.h"
#include "model/measurement_document.h"
#include "model/viewer_cloud_revision_artifact.h"
#include "model/viewer_project_package.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace korvane {

// What a revision replaces of its base package besides edited documents.
struct ViewerRevisionOverrides
{
    std::optional<QList<ViewerCapture>> captures; // order kept
    std::optional<QList<KorvaneFolder>> folders;
    std::optional<KorvaneProject> project;
    std::optional<QList<KorvaneSpace>> spaces;

    bool operator==(const ViewerRevisionOverrides &) const = default;
    bool isEmpty() const { return !captures && !folders && !project && !spaces; }
};

// Writes a new package file, a revision, from an open package and the user's changes.
// Before anything is written the revision is tested against the rules of the format and
// every photo is re-verified against its length and SHA-256; a broken rule fails with a
// FormatException carrying the Slovenian text the user sees. Stateless.
class ViewerEditedPackageService
{
public:
    using Documents = QHash<QString, MeasurementDocument>; // by capture id

    // On the UI thread: makes sure every photo is extracted, then writes the revision in a
    // background worker. The future fails with the first broken rule or the extraction's
    // failure; no temporary folder outlives a failure.
    QFuture<ViewerCloudRevisionArtifact> create(const ViewerProjectPackage &base,
        const Documents &documents, const QString &selectedCaptureId,
        const ViewerRevisionOverrides &overrides = {}) const;

    // The whole write on the calling thread, once the photos are on disk.
    ViewerCloudRevisionArtifact createNow(const ViewerProjectPackage &base,
        const Documents &documents, const QString &selectedCaptureId,
        const ViewerRevisionOverrides &overrides = {}) const;
};

// Carries over what a newly read copy of a capture lacks from an older open copy of the
// same photo (floor-plan context, room anchors, text notes, door plan, floor-plan edits).
ViewerCapture preserveViewerCaptureMetadata(
    const ViewerCapture &refreshed, const ViewerCapture &previous);
// The same for every capture of a package of the same project; shares the refreshed
// package's extraction folder.
ViewerProjectPackage preserveViewerPackageMetadata(
    const ViewerProjectPackage &refreshed, const ViewerProjectPackage &previous);

} // namespace korvane
