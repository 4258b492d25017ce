#pragma once

#include "cloud/library/viewer_cloud_library.h"
#include "cloud/screens/viewer_cloud_inbox.h"
#include "library/viewer_capture_move_destination_dialog.h"
#include "model/viewer_project_package.h"
#include "transfer/viewer_cloud_capture_move_publisher.h"
#include "transfer/viewer_cloud_project_package.h"
#include "transfer/viewer_prepared_capture_move.h"

#include <QFuture>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace korvane {

// What a photo move needs of the main page, read afresh at every step: the move checks after
// every wait that the account, the tab and its package are still the ones it started with.
class CaptureMovePage
{
public:
    virtual ~CaptureMovePage();

    // Mounted and not being torn down.
    virtual bool isActive() const = 0;
    virtual std::optional<QString> accountId() const = 0;
    // Moves on with every sign-in change.
    virtual quint64 accountGeneration() const = 0;
    virtual bool isBusy() const = 0;
    // The busy flag held by the attempt of `ticket`; an account change may take it back, and
    // the release then leaves the flag alone.
    virtual void holdBusy(quint64 ticket) = 0;
    virtual void releaseBusy(quint64 ticket) = 0;
    virtual QString statusText() const = 0;
    virtual void setStatus(const QString &text, bool isError) = 0;

    // The shown tab: its index, its package (compared by identity), its cloud project and
    // whether the signed-in owner may change it.
    virtual int activeIndex() const = 0;
    virtual std::shared_ptr<const ViewerProjectPackage> openPackage() const = 0;
    virtual std::optional<QString> openCloudProjectId() const = 0;
    virtual bool canMutateCloudProject() const = 0;
    // A tab of the owner's project holds a drawing in progress or edits not yet published.
    virtual bool hasUnsentEdits(const QString &projectId) const = 0;

    // Asks where the photos go; the future gives none when the dialog closed without one.
    virtual QFuture<std::optional<ViewerCaptureMoveDestination>> chooseDestination(
        ViewerCaptureMoveDestinationInputs inputs) = 0;
    // Closes the inactive tabs of `projectIds` owned by `ownerId` that hold no unsent edits.
    virtual QFuture<void> closeSettledTabs(
        const QString &ownerId, const QSet<QString> &projectIds) = 0;
    // The shown tab returns to its project grid, also while a move holds the busy flag.
    virtual void showProjectGrid() = 0;
    // The open package is the inbox package of unorganized photos.
    virtual bool isUnorganizedPackage() const = 0;

    // The home screen shows the cloud inbox.
    virtual bool inboxShown() const = 0;
    // The inbox's source of the project as it is registered now (none when it is not one).
    virtual std::optional<ViewerCloudInboxSource> inboxSource(const QString &projectId) const = 0;
    // A cloud project is being opened from the home screen (its opening marker is set).
    virtual bool isOpeningCloudProject() const = 0;
    // The page's cloud refresh generation, which each refresh pass raises: a pending move is
    // settled only by a pass that began after it was recorded.
    virtual quint64 refreshGeneration() const = 0;
    // One pass of the page's refresh of the owner's cloud projects (`background` without the
    // loading mark), which installs the listing, reloads the inbox, moves the open tab on to a
    // newer head and settles a pending move when the heads tell. Ends when the pass has ended;
    // never fails.
    virtual QFuture<void> refreshCloudProjects(bool background) = 0;
    virtual void rebuild() = 0;
};

// The page's listing of the owner's cloud projects as its refresh cycle installed it last.
struct CaptureMoveListing
{
    ViewerCloudLibrary library; // with its cache mark and load issue
    bool fresh = false; // loaded from the server, not from the cache, without a load issue
};

// What a photo move needs of the cloud: the page's listing of the signed-in owner's library
// (never a load of its own, so that a move is judged on what the page shows and every refresh
// pass may replace it at any wait), the packages of its latest revisions, and the move's own
// steps (preflight, preparation, publish) over the cloud service.
class CaptureMoveCloud
{
public:
    virtual ~CaptureMoveCloud();

    virtual CaptureMoveListing listing() const = 0;
    // The cloud service is there and can publish the atomic move.
    virtual bool canPublishMoves() const = 0;
    // The verified package file of the project's latest revision (cached or downloaded), and
    // whether a file of an earlier download is still there.
    virtual QFuture<QString> downloadLatest(const ViewerCloudProject &project) = 0;
    virtual bool fileExists(const QString &file) const = 0;
    virtual QFuture<ViewerProjectPackage> openPackage(const QString &file, bool progressive) = 0;
    // The first revision of a new project with one room "Fotografije".
    virtual ViewerCloudInitialProjectArtifact createProjectPackage(const QString &name) = 0;

    virtual QFuture<void> preflight(const QString &ownerId,
        const std::optional<ViewerProjectPackage> &targetPackage, std::function<bool()> isCurrent,
        const ViewerProjectPackage &sourcePackage, const ViewerCloudProject &sourceProject,
        const std::optional<ViewerCloudProject> &targetProject) = 0;
    virtual QStringList connectedCaptureIds(
        const QStringList &selection, const ViewerProjectPackage &source) const = 0;
    virtual QFuture<ViewerPreparedCaptureMove> prepare(const QStringList &selection,
        const ViewerProjectPackage &source, const ViewerProjectPackage &target,
        const std::optional<QString> &targetFolderId) = 0;
    virtual QString createRequestId() = 0;
    virtual QFuture<ViewerCloudCaptureMoveResult> publish(
        const ViewerCloudCaptureMoveRequest &request) = 0;
};

} // namespace korvane
