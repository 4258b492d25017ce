#pragma once

#include "base/shared_future.h"
#include "transfer/moves/capture_move_ports.h"
#include "transfer/viewer_capture_move_exceptions.h"

#include <QCoreApplication>

namespace korvane::testing {

// Both the page's default account and the default owner of moveProject, so a project belongs to
// the signed-in user unless a test names another owner.
inline const QString kMoveOwner = QStringLiteral("0b7e2c8a-6d1f-4e3a-9c5b-2a4f6e8d0c1b");

// A string with the length of a SHA-256 in hex, told apart by its digit. The cloud fake uses '9'
// for a created package and 'c' and 'd' for the prepared source and target, so other digits keep a
// test's own packages distinct.
inline QString shaOf(char digit)
{
    return QString(64, QLatin1Char(digit));
}

// A package of `projectId` holding photos `captureIds`, identified by `sha256`.
inline ViewerProjectPackage movePackage(const QString &projectId, const QString &name,
    const QString &sha256, const QStringList &captureIds)
{
    ViewerProjectPackage package;
    package.path = QStringLiteral("/packages/") + projectId + QStringLiteral(".korvane");
    package.sha256 = sha256;
    package.project.id = projectId;
    package.project.name = name;
    // The photos carry nothing but their ids; other fields keep their defaults.
    for (const QString &id : captureIds) {
        ViewerCapture capture;
        capture.capture.id = id;
        package.captures.append(capture);
    }
    return package;
}

inline ViewerCloudProject moveProject(const QString &projectId, const QString &name,
    const QString &sha256, const QString &ownerId = kMoveOwner)
{
    ViewerCloudProject project;
    project.projectId = projectId;
    project.projectName = name;
    project.latestBackup.userId = ownerId;
    project.latestBackup.projectId = projectId;
    project.latestBackup.projectName = name;
    // The revision key and the checksum are the same value, so a test that needs them to differ
    // has to change one afterwards.
    project.latestBackup.revisionKey = sha256;
    project.latestBackup.sha256 = sha256;
    return project;
}

// The page as a move sees it, as plain members; the destination dialog answers when the test
// says so.
struct FakeMovePage : CaptureMovePage
{
    bool active = true;
    std::optional<QString> account = kMoveOwner;
    quint64 generation = 1;
    bool busy = false;
    // Empty when a test sets busy by hand, and then no releaseBusy call clears the flag.
    std::optional<quint64> busyTicket; // the attempt holding the flag
    QString status;
    bool statusIsError = false;
    // Each status in order, for messages that a later one replaces in `status`.
    QStringList statuses;
    int index = 0;
    std::shared_ptr<const ViewerProjectPackage> package;
    std::optional<QString> cloudProjectId;
    bool mutable_ = true;
    QSet<QString> projectsWithEdits;
    std::optional<ViewerCaptureMoveDestinationInputs> dialog;
    // Empty until the move asks for a destination, so a test can also use it to see whether the
    // dialog was opened.
    std::optional<SharedPromise<std::optional<ViewerCaptureMoveDestination>>> dialogAnswer;
    QList<QSet<QString>> settledTabs; // projects whose inactive tabs were closed
    int grids = 0; // the shown tab returned to its project grid
    bool unorganized = false; // the open package is the inbox of unorganized photos
    bool inbox = false; // the home screen shows the cloud inbox
    bool opening = false; // a cloud project is being opened from the home screen
    QHash<QString, ViewerCloudInboxSource> inboxSources; // by project id
    int rebuilds = 0;
    quint64 refreshPasses = 0; // the page's refresh generation
    int refreshRequests = 0;
    QList<bool> refreshes; // each pass asked for: true in the background
    QString statusAtRefresh; // the status when the last pass was asked for
    std::function<void()> onRefresh; // runs as a pass would, before it ends
    std::function<QFuture<void>()> refreshPass; // when given, the pass itself, waited for

    bool isActive() const override { return active; }
    std::optional<QString> accountId() const override { return account; }
    quint64 accountGeneration() const override { return generation; }
    bool isBusy() const override { return busy; }
    // A later attempt takes the flag over without asking, and the earlier ticket then no longer
    // counts.
    void holdBusy(quint64 ticket) override
    {
        busy = true;
        busyTicket = ticket;
    }
    // Only the attempt that holds the flag may clear it. After holdBusy(1) and holdBusy(2),
    // releaseBusy(1) changes nothing and releaseBusy(2) ends the busy state, so a late finish
    // cannot free a newer move.
    void releaseBusy(quint64 ticket) override
    {
        if (busyTicket == ticket) {
            busy = false;
            busyTicket.reset();
        }
    }
    QString statusText() const override { return status; }
    void setStatus(const QString &text, bool isError) override
    {
        status = text;
        statusIsError = isError;
        statuses.append(text);
    }
    int activeIndex() const override { return index; }
    std::shared_ptr<const ViewerProjectPackage> openPackage() const override { return package; }
    std::optional<QString> openCloudProjectId() const override { return cloudProjectId; }
    bool canMutateCloudProject() const override { return mutable_; }
    bool hasUnsentEdits(const QString &projectId) const override
    {
        return projectsWithEdits.contains(projectId);
    }
    // Each call replaces the inputs and the promise of the one before. The move stays suspended
    // until the test calls answer().
    QFuture<std::optional<ViewerCaptureMoveDestination>> chooseDestination(
        ViewerCaptureMoveDestinationInputs inputs) override
    {
        dialog = std::move(inputs);
        dialogAnswer.emplace();
        return dialogAnswer->future();
    }
    QFuture<void> closeSettledTabs(const QString &, const QSet<QString> &projects) override
    {
        settledTabs.append(projects);
        return QtFuture::makeReadyFuture();
    }
    void showProjectGrid() override { ++grids; }
    bool isUnorganizedPackage() const override { return unorganized; }
    bool inboxShown() const override { return inbox; }
    bool isOpeningCloudProject() const override { return opening; }
    std::optional<ViewerCloudInboxSource> inboxSource(const QString &projectId) const override
    {
        const auto found = inboxSources.constFind(projectId);
        return found == inboxSources.cend() ? std::nullopt : std::optional(*found);
    }
    quint64 refreshGeneration() const override { return refreshPasses; }
    // The counters and the status are recorded before the hook runs, so the hook already sees the
    // new generation, and a status it sets does not reach `statusAtRefresh`. Without a pass of its
    // own the refresh has ended on return.
    QFuture<void> refreshCloudProjects(bool background) override
    {
        ++refreshRequests;
        ++refreshPasses;
        refreshes.append(background);
        statusAtRefresh = status;
        if (onRefresh) {
            onRefresh();
        }
        return refreshPass ? refreshPass() : QtFuture::makeReadyFuture();
    }
    void rebuild() override { ++rebuilds; }

    // Call it only after chooseDestination has run, as there is no promise before that. An empty
    // value stands for a dialog closed without a destination.
    void answer(const std::optional<ViewerCaptureMoveDestination> &destination)
    {
        dialogAnswer->resolve(destination);
    }
};

// The cloud side of a move with scripted answers; `steps` records the order of the calls, and
// `onStep` runs at each (a refresh pass replacing the page's listing meanwhile, say).
struct FakeMoveCloud : CaptureMoveCloud
{
    ViewerCloudLibrary library; // the page's listing
    bool fresh = true; // as its refresh installed it: also false from the cache or with an issue
    bool publisher = true;
    std::function<void(const QString &step)> onStep;
    // Takes precedence over `preflightFailure`, and the held call does not ask whether the move is
    // still current; the test decides how it ends.
    bool holdPreflight = false; // the preflight waits for the test to answer `heldPreflight`
    std::optional<SharedPromise<void>> heldPreflight;
    QHash<QString, ViewerProjectPackage> packages; // by file
    QHash<QString, QString> latestFiles; // project id -> file
    std::exception_ptr preflightFailure;
    std::exception_ptr publishFailure;
    std::optional<ViewerCloudCaptureMoveResult> publishResult;
    std::optional<ViewerCloudCaptureMoveRequest> published;
    QStringList steps;
    QString requestId = QStringLiteral("3c2b1a09-8f7e-4d6c-9b5a-4e3d2c1b0a9f");

    // The name is recorded before the hook runs, and the methods call this before they read their
    // scripted answers. A hook can therefore still change the files, failures or results that the
    // same call goes on to use. Plain queries such as listing() and fileExists() leave no step.
    void step(const QString &name)
    {
        steps.append(name);
        if (onStep) {
            onStep(name);
        }
    }
    // Live only if the test left `fresh` set and the library is neither from the cache nor marked
    // with a load issue; any one of these makes it stale.
    CaptureMoveListing listing() const override
    {
        return { library, fresh && !library.fromCache && !library.loadIssue };
    }
    bool canPublishMoves() const override { return publisher; }
    // A project without an entry gives an empty file name, not a failure.
    QFuture<QString> downloadLatest(const ViewerCloudProject &project) override
    {
        step(QStringLiteral("download ") + project.projectId);
        return QtFuture::makeReadyFuture(latestFiles.value(project.projectId));
    }
    bool fileExists(const QString &file) const override { return packages.contains(file); }
    QFuture<ViewerProjectPackage> openPackage(const QString &file, bool progressive) override
    {
        step(
            (progressive ? QStringLiteral("open progressively ") : QStringLiteral("open ")) + file);
        // An unknown file opens as a default package with no project id, so a test should register
        // the files it expects to be opened.
        return QtFuture::makeReadyFuture(packages.value(file));
    }
    // The new package is registered under its file, so that fileExists and openPackage find it
    // afterwards. The file follows the name, as in "/new/A.korvane" for "A", but the project id is
    // fixed, so two created projects would share it.
    ViewerCloudInitialProjectArtifact createProjectPackage(const QString &name) override
    {
        step(QStringLiteral("create ") + name);
        ViewerCloudInitialProjectArtifact artifact;
        artifact.file = QStringLiteral("/new/") + name + QStringLiteral(".korvane");
        artifact.project.id = QStringLiteral("nov-projekt");
        artifact.project.name = name;
        packages.insert(artifact.file, movePackage(artifact.project.id, name, shaOf('9'), {}));
        return artifact;
    }
    QFuture<void> preflight(const QString &, const std::optional<ViewerProjectPackage> &target,
        std::function<bool()> isCurrent, const ViewerProjectPackage &, const ViewerCloudProject &,
        const std::optional<ViewerCloudProject> &) override
    {
        step(target ? QStringLiteral("preflight both") : QStringLiteral("preflight source"));
        if (holdPreflight) {
            heldPreflight.emplace();
            return heldPreflight->future();
        }
        if (preflightFailure) {
            return failedFuture<void>(preflightFailure);
        }
        // Asked after the step's hook has run, so a hook that changes the account or the listing
        // can make this preflight end as changed.
        if (!isCurrent()) {
            return failedFuture<void>(
                ViewerCaptureMovePreflightException(ViewerCaptureMovePreflightFailure::changed));
        }
        return QtFuture::makeReadyFuture();
    }
    // Adds one connected photo to whatever was selected: "a" gives "a" and "povezana". prepare()
    // must add the same id, or the photos announced and the photos moved would differ.
    QStringList connectedCaptureIds(
        const QStringList &selection, const ViewerProjectPackage &) const override
    {
        return selection + QStringList{ QStringLiteral("povezana") };
    }
    QFuture<ViewerPreparedCaptureMove> prepare(const QStringList &selection,
        const ViewerProjectPackage &, const ViewerProjectPackage &target,
        const std::optional<QString> &folderId) override
    {
        // The step spells out the arguments, with "-" for no folder: photos a and b into project t
        // without a folder read "prepare a,b t -".
        step(QStringLiteral("prepare ") + selection.join(u',') + u' ' + target.project.id + u' '
            + folderId.value_or(QStringLiteral("-")));
        ViewerPreparedCaptureMove prepared;
        prepared.plan.movedCaptureIds = selection + QStringList{ QStringLiteral("povezana") };
        prepared.sourcePackage.sha256 = shaOf('c');
        prepared.targetPackage.sha256 = shaOf('d');
        return QtFuture::makeReadyFuture(prepared);
    }
    // The same id at every call, so a test can compare it with the published request; it cannot
    // tell two attempts apart.
    QString createRequestId() override { return requestId; }
    QFuture<ViewerCloudCaptureMoveResult> publish(
        const ViewerCloudCaptureMoveRequest &request) override
    {
        step(QStringLiteral("publish"));
        // Kept before the scripted outcome is chosen, so the request can be examined after a
        // failure too. During the "publish" hook it still holds the previous request, if there was
        // one.
        published = request;
        // A failure goes before a scripted result. With neither, the answer is built from the
        // request: each side gets its requested checksum as the new revision, owned by the default
        // owner.
        if (publishFailure) {
            return failedFuture<ViewerCloudCaptureMoveResult>(publishFailure);
        }
        if (publishResult) {
            return QtFuture::makeReadyFuture(*publishResult);
        }
        ViewerCloudCaptureMoveResult result;
        result.sourceRevision = moveProject(
            request.source.projectId, request.source.projectName, request.sourceRevision.sha256)
                                    .latestBackup;
        result.targetRevision = moveProject(
            request.targetProjectId, request.targetProjectName, request.targetRevision.sha256)
                                    .latestBackup;
        return QtFuture::makeReadyFuture(result);
    }
};

// Runs the continuations the fakes' ready futures queued, and those they queue in turn.
inline void settleMoveEvents()
{
    // A fixed number of rounds, not a wait for a condition: it returns even when the dialog or a
    // held preflight is still unanswered. One round can queue work for the next, so a single pass
    // would stop partway through a move.
    for (int round = 0; round < 50; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

} // namespace korvane::testing
