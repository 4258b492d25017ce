#pragma once

#include "cloud/library/viewer_cloud_library.h"
#include "cloud/viewer_cloud_service_handle.h"
#include "editing/drafts/viewer_edit_draft.h"
#include "model/korvane_structure_snapshot.h"
#include "model/measurement_document.h"
#include "model/viewer_cloud_revision_artifact.h"
#include "shell/page/page_view_state.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace korvane {

// What publishing a tab's edits, carrying them onto a newer revision and following a new head
// need of the cloud: the owner's library, a project's revisions, the revision package writer, the
// publish of a package against the listed head, a revision opened from the package cache, and the
// linked structure. The program gives the one over its cloud service and package transfer; tests
// give fakes. Every call fails in its future, never by throwing.
class TabPublishCloud
{
public:
    using Documents = QHash<QString, MeasurementDocument>; // by capture id

    virtual ~TabPublishCloud();

    // A cloud service is configured and not disposed.
    virtual bool isAvailable() const = 0;
    // One load of the signed-in owner's library, begun after this call: what was just published
    // is in it.
    virtual QFuture<ViewerCloudLibrary> loadLibrary() = 0;
    // Every revision of the signed-in owner's project as the backend holds it now, newest
    // first; none when the project is gone.
    virtual QFuture<QList<ViewerCloudBackup>> loadRevisions(const QString &projectId) = 0;
    // Writes the next revision package of `base` with `documents` and `captures` written in
    // place of the base's captures.
    virtual QFuture<ViewerCloudRevisionArtifact> buildRevision(const PagePackage &base,
        const Documents &documents, const QString &selectedCaptureId,
        const QList<ViewerCapture> &captures) = 0;
    // Publishes `upload` as the next revision of `project`, whose latest revision is the
    // expected head; a moved head fails with ViewerCloudHeadConflictException.
    virtual QFuture<ViewerCloudBackup> publishUpload(
        const ViewerDraftUpload &upload, const ViewerCloudProject &project) = 0;
    // Downloads and verifies `revision`; gives the package file in the cache.
    virtual QFuture<QString> downloadRevision(const ViewerCloudBackup &revision) = 0;
    // Downloads and verifies `revision` and opens its package progressively.
    virtual QFuture<PagePackage> openRevision(const ViewerCloudBackup &revision) = 0;
    // The project's linked structure when newer than `knownVersion`; none when unchanged.
    virtual QFuture<std::optional<KorvaneStructureSnapshot>> loadStructure(
        const QString &ownerId, const QString &projectId, qint64 knownVersion) = 0;
};

// Over the program's cloud service, asked of `cloud` at every call.
std::shared_ptr<TabPublishCloud> viewerTabPublishCloudOf(ViewerCloudServiceHandle cloud);

} // namespace korvane
