/*
 * Runs a photo move from the chosen photos to the confirmed result, as a chain of asynchronous
 * steps that share one attempt object. The order is destination, target package, preflight,
 * preparation, publish, and then closing tabs and refreshing. The source and target revisions are
 * pinned early and compared again after the waits, because the user, the account or the cloud can
 * change meanwhile. Failures are gathered in one place that ends the attempt, refreshes the
 * listing and then shows the text. A pending record per account is stored before sending and
 * survives an uncertain outcome.
 */
#include "transfer/moves/viewer_capture_move_flow.h"

#include "base/failure.h"
#include "base/service_failures.h"
#include "base/text.h"
#include "cloud/cloud_future.h"
#include "cloud/screens/viewer_cloud_texts.h"
#include "shell/error_message.h"
#include "transfer/moves/capture_move_attempt_p.h"
#include "transfer/moves/capture_move_listing.h"
#include "transfer/moves/capture_move_ports.h"
#include "transfer/moves/capture_move_texts.h"
#include "transfer/viewer_capture_move_exceptions.h"

#include <QPointer>
#include <QSet>

#include <algorithm>

namespace korvane {

namespace {

// Used when a pinned project is no longer current after the preflight or the preparation. Both
// happen before anything is sent, so the preflight type fits: its text says the move was not
// started.
std::exception_ptr changedFailure()
{
    return std::make_exception_ptr(
        ViewerCaptureMovePreflightException(ViewerCaptureMovePreflightFailure::changed));
}

// The committed revision names the project, belongs to the owner and carries the package.
bool isCommittedAs(const ViewerCloudBackup &row, const QString &projectId, const QString &ownerId,
    const QString &sha256)
{
    return row.projectId == projectId && row.userId == ownerId && row.sha256 == sha256;
}

// The chosen photos that the package holds, in its order, so the planner's order does not hang
// on a hash.
QStringList selectionInPackageOrder(
    const ViewerProjectPackage &package, const QStringList &captureIds)
{
    // For a package holding A, B, C and a choice of C, A the result is A, C. Ids the package does
    // not hold are dropped without an error, so a caller that cares must compare the sizes.
    QStringList selection;
    for (const ViewerCapture &capture : package.captures) {
        if (captureIds.contains(capture.capture.id)) {
            selection.append(capture.capture.id);
        }
    }
    return selection;
}

} // namespace

CaptureMovePage::~CaptureMovePage() = default;
CaptureMoveCloud::~CaptureMoveCloud() = default;

ViewerCaptureMoveFlow::ViewerCaptureMoveFlow(
    CaptureMovePage &page, CaptureMoveCloud &cloud, QObject *parent)
    : QObject(parent)
    , m_page(page)
    , m_cloud(cloud)
{
}

ViewerCaptureMoveFlow::~ViewerCaptureMoveFlow() = default;

void ViewerCaptureMoveFlow::moveCapturesToProject(const ViewerCaptureIdSet &captureIds)
{
    const std::optional<QString> accountId = m_page.accountId();
    const std::shared_ptr<const ViewerProjectPackage> source = m_page.openPackage();
    const std::optional<QString> projectId = m_page.openCloudProjectId();
    if (running() || m_page.isBusy() || !accountId || !source || !projectId || captureIds.isEmpty()
        || !canMoveProjectCaptures()) {
        return;
    }
    // The move needs the revision from the cloud listing, not just the open package: its revision
    // key later becomes the expected source revision in the pending record. A project that is not
    // listed cannot be moved from.
    const ViewerCloudProject *listed = listedCloudProject(m_cloud.listing().library, *projectId);
    if (!listed) {
        return;
    }
    // Checked before an attempt exists, so there is nothing to release when the move is refused.
    if (m_page.hasUnsentEdits(*projectId)) {
        m_page.setStatus(sourceHasUnsentEditsText(), true);
        return;
    }
    auto attempt = std::make_shared<CaptureMoveAttempt>();
    attempt->accountId = *accountId;
    attempt->sourcePackage = source;
    attempt->pinnedSource = *listed;
    attempt->selection = selectionInPackageOrder(*source, captureIds);
    start(attempt);
}

void ViewerCaptureMoveFlow::moveInboxCaptures(
    const ViewerCloudInboxSource &source, const QStringList &captureIds)
{
    const std::optional<QString> accountId = m_page.accountId();
    if (running() || m_page.isBusy() || !accountId || !source.package || captureIds.isEmpty()
        || !canMoveCloudInboxCaptures() || !m_page.inboxShown() || m_page.isOpeningCloudProject()) {
        return;
    }
    // The source is looked up again by project id, and the attempt is filled from this registered
    // entry instead of the caller's argument.
    const std::optional<ViewerCloudInboxSource> registered =
        m_page.inboxSource(source.project.projectId);
    if (!registered || registered->package != source.package) {
        return; // the inbox has been reloaded since the photos were chosen
    }
    const QStringList selection = selectionInPackageOrder(*registered->package, captureIds);
    // The ids are made unique before the comparison. For A, A, B the set has 2 entries, and a
    // source holding both photos also gives 2, so the move goes on; if B is gone it is 1 against 2
    // and the move is dropped whole, not run on a part of the choice.
    if (selection.size() != QSet<QString>(captureIds.cbegin(), captureIds.cend()).size()) {
        return; // a photo the source no longer holds
    }
    auto attempt = std::make_shared<CaptureMoveAttempt>();
    attempt->accountId = *accountId;
    attempt->inboxSource = registered;
    attempt->sourcePackage = registered->package;
    attempt->pinnedSource = registered->project;
    attempt->selection = selection;
    // The check takes the attempt itself, so it has to come after the fields above are filled.
    if (!inboxSourceCurrent(*attempt)) {
        return;
    }
    if (m_page.hasUnsentEdits(registered->project.projectId)) {
        m_page.setStatus(sourceHasUnsentEditsText(), true);
        return;
    }
    start(attempt);
}

// Takes the attempt's ticket and asks for the destination among the projects the page lists.
void ViewerCaptureMoveFlow::start(const Attempt &attempt)
{
    // The generation and tab index record the situation in which the photos were chosen. The
    // ticket is raised for each attempt, which lets the busy flag be matched to the attempt that
    // took it.
    attempt->accountGeneration = m_page.accountGeneration();
    attempt->activeIndex = m_page.activeIndex();
    attempt->ticket = ++m_ticket;
    // Set before the rebuild, so that the page is redrawn with the move already registered.
    m_running = attempt;
    m_page.rebuild();
    chooseDestination(attempt);
}

void ViewerCaptureMoveFlow::chooseDestination(const Attempt &attempt)
{
    try {
        // This runs synchronously and can throw, so the error is sent through the same failure
        // path as the asynchronous steps.
        attempt->connected =
            m_cloud.connectedCaptureIds(attempt->selection, *attempt->sourcePackage);
    } catch (...) {
        fail(attempt, std::current_exception());
        return;
    }
    // The list is kept on the attempt, and both the folder loader and the start of the move search
    // it. The revisions offered in the dialog are thus the ones used later, even if the listing is
    // refreshed while the dialog is open.
    attempt->candidates = captureMoveCandidates(
        m_cloud.listing().library, attempt->pinnedSource.projectId, attempt->accountId);
    ViewerCaptureMoveDestinationInputs inputs;
    for (const ViewerCloudProject &project : std::as_const(attempt->candidates)) {
        inputs.projects.append({ project.projectId, project.projectName });
    }
    inputs.selectedCount = int(attempt->selection.size());
    inputs.movedCount = int(attempt->connected.size());
    // The dialog holds this function, so it refers to the flow and the attempt weakly and keeps
    // neither alive. A folder request that comes after either is gone, or after the attempt has
    // ended, gets a failed future.
    inputs.loadFolders = [flow = QPointer(this), weak = std::weak_ptr(attempt)](
                             const ViewerMoveTargetProject &target) {
        const Attempt held = weak.lock();
        if (!flow || !held || held->ended) {
            return failedFuture<QList<KorvaneFolder>>(
                StateFailure(QStringLiteral("The move has ended.")));
        }
        return flow->loadDestinationFolders(held, target.id);
    };
    whenFinished(this, m_page.chooseDestination(std::move(inputs)),
        [this, attempt](QFuture<std::optional<ViewerCaptureMoveDestination>> chosen) {
            std::optional<ViewerCaptureMoveDestination> destination;
            // An exception from the dialog leaves the destination empty and is thereby treated
            // like a cancelled choice: the attempt ends without an error text.
            try {
                destination = chosen.result();
            } catch (...) {
            }
            if (!destination || attempt->ended || !pinnedSourceCurrent(*attempt)) {
                end(attempt);
                return;
            }
            startMove(attempt, *destination);
        });
}

// Lists the folders of a project picked in the dialog by downloading its pinned revision, opening
// it and checking that it is the expected one. The file path is remembered, so choosing that
// project afterwards can spare a second download.
QFuture<QList<KorvaneFolder>> ViewerCaptureMoveFlow::loadDestinationFolders(
    const Attempt &attempt, const QString &projectId)
{
    const auto found = std::find_if(attempt->candidates.cbegin(), attempt->candidates.cend(),
        [&](const ViewerCloudProject &project) { return project.projectId == projectId; });
    if (found == attempt->candidates.cend()) {
        return failedFuture<QList<KorvaneFolder>>(
            FormatException(QStringLiteral("Ciljni projekt se ne ujema s Cloud revizijo.")));
    }
    // Copied because the callbacks below run after this function has returned.
    const ViewerCloudProject project = *found;
    SharedPromise<QList<KorvaneFolder>> promise;
    whenFinished(this, m_cloud.downloadLatest(project),
        [this, attempt, project, promise](QFuture<QString> downloaded) {
            QString file;
            try {
                file = downloaded.result();
            } catch (...) {
                promise.fail(std::current_exception());
                return;
            }
            whenFinished(this, m_cloud.openPackage(file, true),
                [attempt, project, promise, file](QFuture<ViewerProjectPackage> opened) {
                    try {
                        const ViewerProjectPackage package = opened.result();
                        // The comparison is stored first and the package disposed right after it,
                        // so that both the matching and the mismatching path release it.
                        const bool matches = package.project.id == project.projectId
                            && package.sha256 == project.latestBackup.sha256;
                        package.dispose();
                        if (!matches) {
                            throw FormatException(
                                QStringLiteral("Ciljni projekt se ne ujema s Cloud revizijo."));
                        }
                        // Reached only after the match, so a path in the cache belongs to a file
                        // whose hash was compared. The hash is the key, so a project with a newer
                        // revision does not find the old file.
                        attempt->folderCache.insert(package.sha256, file);
                        promise.resolve(package.folders);
                    } catch (...) {
                        promise.fail(std::current_exception());
                    }
                });
        });
    return promise.future();
}

// Turns the chosen destination into either a pinned target or a new project name, one of which the
// next step relies on. A destination with neither ends the attempt.
void ViewerCaptureMoveFlow::startMove(
    const Attempt &attempt, const ViewerCaptureMoveDestination &destination)
{
    if (destination.projectId) {
        const auto found = std::find_if(attempt->candidates.cbegin(), attempt->candidates.cend(),
            [&](const ViewerCloudProject &project) {
                return project.projectId == *destination.projectId;
            });
        if (found == attempt->candidates.cend()) {
            end(attempt);
            return;
        }
        // The source was checked before the dialog opened. The target is known only now, so its
        // edits are checked here.
        if (m_page.hasUnsentEdits(found->projectId)) {
            end(attempt);
            m_page.setStatus(targetHasUnsentEditsText(), true);
            return;
        }
        attempt->pinnedTarget = *found;
        attempt->folderId = destination.folderId;
    } else if (destination.newProjectName) {
        attempt->newProjectName = trimmedText(*destination.newProjectName);
    } else {
        end(attempt);
        return;
    }
    // The page is marked busy only from here on, not while the dialog is open. The ticket is noted
    // on the flow as well, because the end of the attempt releases the flag only if this value
    // still matches.
    m_busyTicket = attempt->ticket;
    m_page.holdBusy(attempt->ticket);
    // Counts the connected photos, not the chosen ones: if 2 chosen photos draw in 3 linked ones,
    // the text says 5.
    m_page.setStatus(preparingCaptureMoveText(attempt->connected.size()), false);
    m_page.rebuild();
    openTarget(attempt);
}

// Gets the target's package file in one of three ways, from the dialog's cache, by download or as
// a newly created project, and then opens it on one shared path.
void ViewerCaptureMoveFlow::openTarget(const Attempt &attempt)
{
    QFuture<QString> file;
    if (attempt->pinnedTarget) {
        // A hash that is not in the cache gives an empty path. A cached path is also tested on
        // disk, since the file may have been removed since the dialog read it, and either case
        // falls back to the download.
        const QString cached =
            attempt->folderCache.value(attempt->pinnedTarget->latestBackup.sha256);
        file = !cached.isEmpty() && m_cloud.fileExists(cached)
            ? QtFuture::makeReadyFuture(cached)
            : m_cloud.downloadLatest(*attempt->pinnedTarget);
    } else {
        try {
            // The created project is kept on the attempt, so that its disposal happens when the
            // attempt ends.
            attempt->newProject = m_cloud.createProjectPackage(*attempt->newProjectName);
            file = QtFuture::makeReadyFuture(attempt->newProject->file);
        } catch (...) {
            fail(attempt, std::current_exception());
            return;
        }
    }
    whenFinished(this, file, [this, attempt](QFuture<QString> downloaded) {
        QString path;
        try {
            path = downloaded.result();
        } catch (...) {
            fail(attempt, std::current_exception());
            return;
        }
        whenFinished(this, m_cloud.openPackage(path, false),
            [this, attempt](QFuture<ViewerProjectPackage> opened) {
                try {
                    // Stored before it is checked, so that the failure path finds the package on
                    // the attempt and disposes it when the check throws.
                    attempt->targetPackage = opened.result();
                    if (attempt->ended) {
                        end(attempt); // disposes what arrived late
                        return;
                    }
                    const ViewerCloudProject *target =
                        attempt->pinnedTarget ? &*attempt->pinnedTarget : nullptr;
                    // A new project has no listed revision to compare with, so the check applies
                    // to an existing target only.
                    if (target
                        && (attempt->targetPackage->project.id != target->projectId
                            || attempt->targetPackage->sha256 != target->latestBackup.sha256)) {
                        throw FormatException(QStringLiteral(
                            "Ciljni projekt se ne ujema s preverjeno Cloud revizijo."));
                    }
                } catch (...) {
                    fail(attempt, std::current_exception());
                    return;
                }
                // Download and opening can take a while, in which the user may have switched
                // context or begun an edit in either project. Both projects are therefore asked
                // about again before the preflight.
                if (!current(*attempt) || m_page.hasUnsentEdits(attempt->pinnedSource.projectId)
                    || m_page.hasUnsentEdits(attempt->targetPackage->project.id)) {
                    end(attempt);
                    return;
                }
                runPreflight(attempt);
            });
    });
}

void ViewerCaptureMoveFlow::runPreflight(const Attempt &attempt)
{
    m_page.setStatus(checkingCaptureMoveText(), false);
    // A new project has a package by now but no cloud project yet, so the preflight is given no
    // target package for it.
    const std::optional<ViewerProjectPackage> target =
        attempt->pinnedTarget ? attempt->targetPackage : std::nullopt;
    const std::weak_ptr<CaptureMoveAttempt> weak = attempt;
    // Lets the preflight ask whether its answer is still wanted. The weak reference keeps this
    // function from prolonging the attempt, and a vanished attempt counts as not current.
    const auto isCurrent = [this, weak] {
        const Attempt held = weak.lock();
        return held && pinnedProjectsCurrent(*held);
    };
    whenFinished(this,
        m_cloud.preflight(attempt->accountId, target, isCurrent, *attempt->sourcePackage,
            attempt->pinnedSource, attempt->pinnedTarget),
        [this, attempt](QFuture<void> done) {
            try {
                // The future is already finished here, so this does not block. It is called
                // because it rethrows an exception stored in a future that has no result to read.
                done.waitForFinished();
            } catch (...) {
                fail(attempt, std::current_exception());
                return;
            }
            // A successful preflight speaks for the pinned revisions, so they are compared once
            // more before work is built on them.
            if (!pinnedProjectsCurrent(*attempt)) {
                fail(attempt, changedFailure());
                return;
            }
            m_page.setStatus(preparingCaptureMoveText(attempt->connected.size()), false);
            prepareMove(attempt);
        });
}

void ViewerCaptureMoveFlow::prepareMove(const Attempt &attempt)
{
    whenFinished(this,
        m_cloud.prepare(attempt->selection, *attempt->sourcePackage, *attempt->targetPackage,
            attempt->folderId),
        [this, attempt](QFuture<ViewerPreparedCaptureMove> done) {
            try {
                attempt->prepared = done.result();
            } catch (...) {
                fail(attempt, std::current_exception());
                return;
            }
            // The last comparison before sending. From the next step on a pending record exists,
            // and a failure can no longer be reported as a move that was not started.
            if (!pinnedProjectsCurrent(*attempt)) {
                fail(attempt, changedFailure());
                return;
            }
            publishMove(attempt);
        });
}

void ViewerCaptureMoveFlow::publishMove(const Attempt &attempt)
{
    const ViewerPreparedCaptureMove &prepared = *attempt->prepared;
    const ViewerProjectPackage &target = *attempt->targetPackage;
    attempt->requestId = m_cloud.createRequestId();
    // Stored before the request goes out, so that a lost reply leaves a record by which the
    // outcome can be settled. The account is the key, so an account has at most one record. It
    // holds the revision keys expected before the move and those after it; the expected target key
    // stays empty for a new project.
    m_pending.insert(attempt->accountId,
        { .requestId = attempt->requestId,
            .ownerId = attempt->accountId,
            .sourceProjectId = attempt->pinnedSource.projectId,
            .targetProjectId = target.project.id,
            .expectedSourceRevisionKey = attempt->pinnedSource.latestBackup.revisionKey,
            .expectedTargetRevisionKey = attempt->pinnedTarget
                ? std::optional(attempt->pinnedTarget->latestBackup.revisionKey)
                : std::nullopt,
            .sourceRevisionKeyAfter = prepared.sourcePackage.sha256,
            .targetRevisionKeyAfter = prepared.targetPackage.sha256,
            .refreshGeneration = qint64(m_page.refreshGeneration()) });
    // The ids come from the plan, which covers the photos that really move, and not from the
    // user's selection.
    const ViewerCloudCaptureMoveRequest request{ .captureIds = prepared.plan.movedCaptureIds,
        .requestId = attempt->requestId,
        .source = attempt->pinnedSource,
        .sourceRevision = prepared.sourceRevision(),
        .target = attempt->pinnedTarget,
        .targetProjectId = target.project.id,
        .targetProjectName = target.project.name,
        .targetRevision = prepared.targetRevision() };
    whenFinished(this, m_cloud.publish(request),
        [this, attempt](QFuture<ViewerCloudCaptureMoveResult> done) {
            try {
                const ViewerCloudCaptureMoveResult result = done.result();
                const ViewerPreparedCaptureMove &prepared = *attempt->prepared;
                // A reply alone does not count as success: both revisions must name the right
                // project and owner and carry the hash of the prepared package. A mismatch is
                // thrown as uncertain, because the cloud may have committed something, and the
                // catch below passes it on with the pending record kept.
                if (!isCommittedAs(result.sourceRevision, attempt->pinnedSource.projectId,
                        attempt->accountId, prepared.sourcePackage.sha256)
                    || !isCommittedAs(result.targetRevision, attempt->targetPackage->project.id,
                        attempt->accountId, prepared.targetPackage.sha256)) {
                    throw ViewerCloudCaptureMoveUncertainException();
                }
            } catch (...) {
                fail(attempt, std::current_exception());
                return;
            }
            finishSuccess(attempt);
        });
}

// The commit is verified. The page's refresh then installs both new heads, moves the open tab
// on to the source's new head and reloads the inbox; the busy flag is released before it, so
// that the refresh may follow the head.
void ViewerCaptureMoveFlow::finishSuccess(const Attempt &attempt)
{
    // The record is cleared before the scope is checked, so a confirmed move does not stay pending
    // just because the user has gone elsewhere. The request id is compared so that a record of
    // another move is left alone.
    if (const auto pending = m_pending.constFind(attempt->accountId);
        pending != m_pending.cend() && pending->requestId == attempt->requestId) {
        m_pending.remove(attempt->accountId);
    }
    if (!current(*attempt)) {
        end(attempt);
        return;
    }
    // Built before the attempt ends, because ending it disposes the prepared and the target
    // package.
    const QString text = capturesMovedText(
        attempt->prepared->plan.movedCaptureIds.size(), attempt->targetPackage->project.name);
    m_page.setStatus(text, false);
    const QSet<QString> projects{ attempt->pinnedSource.projectId,
        attempt->targetPackage->project.id };
    whenFinished(this, m_page.closeSettledTabs(attempt->accountId, projects),
        [this, attempt, text](QFuture<void>) {
            end(attempt);
            // The scope is tested again after each wait, so that the result of this move does not
            // appear under an account or page state it does not belong to.
            if (!sameScope(*attempt)) {
                return;
            }
            whenFinished(
                this, m_page.refreshCloudProjects(false), [this, attempt, text](QFuture<void>) {
                    if (!sameScope(*attempt)) {
                        return;
                    }
                    // The text is set a second time because the refresh may have put its own
                    // status in its place. For a move out of an open project this happens only if
                    // that project is still shown, and the view then goes back to the project
                    // grid.
                    if (attempt->inboxSource) {
                        m_page.setStatus(text, false);
                    } else if (m_page.openCloudProjectId() == attempt->pinnedSource.projectId) {
                        m_page.showProjectGrid();
                        m_page.setStatus(text, false);
                    }
                });
        });
}

// What changed meanwhile is listed before the message shows.
void ViewerCaptureMoveFlow::fail(const Attempt &attempt, std::exception_ptr failure)
{
    // Decides whether the move stays pending. An uncertain outcome keeps the record, while another
    // failure removes it, provided this attempt got as far as a request id and the record is its
    // own. A failure during the download, for example, has no request id and touches no record.
    if (!isCaptureMoveFailureOf<ViewerCloudCaptureMoveUncertainException>(failure)
        && !attempt->requestId.isEmpty()) {
        if (const auto pending = m_pending.constFind(attempt->accountId);
            pending != m_pending.cend() && pending->requestId == attempt->requestId) {
            m_pending.remove(attempt->accountId);
        }
    }
    // Ended before the refresh starts, so that the packages and the busy flag are not held while
    // it runs.
    end(attempt);
    if (!sameScope(*attempt)) {
        return;
    }
    whenFinished(this, m_page.refreshCloudProjects(true), [this, attempt, failure](QFuture<void>) {
        if (!sameScope(*attempt)) {
            return;
        }
        // The pending state is read here, after the refresh, and not at the time of the failure,
        // so the text matches the record as it stands when the message appears.
        m_page.setStatus(
            captureMoveFailureText(failure, pendingMove(attempt->accountId).has_value()), true);
    });
}

void ViewerCaptureMoveFlow::end(const Attempt &attempt)
{
    // Several paths can reach this point for the same attempt, for example when an asynchronous
    // step finishes after the move was ended elsewhere.
    if (attempt->ended) {
        // Only what arrived after the end is left to release.
        if (attempt->targetPackage) {
            attempt->targetPackage->dispose();
            attempt->targetPackage.reset();
        }
        return;
    }
    // Set before anything is released, so that a folder request or callback that looks at the
    // attempt from now on finds it ended.
    attempt->ended = true;
    // An attempt can end at any stage, so each part is released only if that stage was reached.
    if (attempt->prepared) {
        attempt->prepared->dispose();
    }
    if (attempt->targetPackage) {
        attempt->targetPackage->dispose();
    }
    if (attempt->newProject) {
        attempt->newProject->dispose();
    }
    // An account change may have taken the flag back already; then it is left alone.
    if (m_busyTicket == attempt->ticket) {
        m_busyTicket.reset();
        if (m_page.isActive()) {
            m_page.releaseBusy(attempt->ticket);
        }
    }
    // Compared first, so that the late end of an old attempt does not clear a newer one.
    if (m_running == attempt) {
        m_running.reset();
    }
    // Rebuilt last, once the flags are cleared, so that the page is drawn without the move. A page
    // that is no longer active is left untouched.
    if (m_page.isActive()) {
        m_page.rebuild();
    }
}

} // namespace korvane
