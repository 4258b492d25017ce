/*
 * Decides whether the page shows a photo or the project grid, and which one, in answer to the
 * tree, the grid, photo links and the back button. Loading goes through
 * CaptureSelectionController; the methods here then adjust the shared view state, rebuild the page
 * and, where the place shown changed, save the session. Because a load ends later, the steps after
 * it first check that the page, package or capture they were started for is still the current one.
 * The selection ticket in WorkspaceState serves the same end: moving it on makes older work
 * outdated. Tree and grid choices clear the back stack, and following a photo link adds to it.
 */
#include "workspace/capture_navigation_controller.h"

#include "base/text.h"
#include "base/when_finished.h"
#include "shell/page/korvane_project_tree_controller.h"
#include "shell/page/page_hooks.h"
#include "shell/page/page_liveness.h"
#include "shell/page/page_status.h"
#include "shell/settings/viewer_capture_order.h"
#include "shell/tabs/initial_project_capture.h"
#include "workspace/capture_selection_controller.h"
#include "workspace/workspace_page.h"
#include "workspace/workspace_seams.h"
#include "workspace/workspace_state.h"

#include <algorithm>

namespace korvane {

namespace {

// Runs `next` on the context's thread once `future` has ended, while the context lives; the
// future given back ends after `next`.
QFuture<void> continueAfter(QObject *context, QFuture<void> future, std::function<void()> next)
{
    return continueOn(context, future, [next = std::move(next)](QFuture<void> done) {
        finishedResult(done); // a failure or a cancellation passes on without `next`
        next();
    });
}

// A capture counts as the project root's when its folder is none of the package's folders
// that are not the root.
bool isInRootFolder(const ViewerCapture &capture, const QSet<QString> &ordinaryFolderIds)
{
    // A capture without a folder, one in the root folder and one whose folder id the package does
    // not list all count as root.
    const std::optional<QString> &folderId = capture.capture.folderId;
    return !folderId || !ordinaryFolderIds.contains(*folderId);
}

} // namespace

CaptureNavigationController::CaptureNavigationController(WorkspacePage &page, WorkspaceState &state,
    CaptureSelectionController &selection, KorvaneProjectTreeController &tree,
    WorkspaceArchiveProjection &archive, WorkspaceHomeSections &homeSections,
    WorkspaceMeasuredAnchors &anchors, QObject *parent)
    : QObject(parent)
    , m_page(page)
    , m_state(state)
    , m_selection(selection)
    , m_tree(tree)
    , m_archive(archive)
    , m_homeSections(homeSections)
    , m_anchors(anchors)
{
}

bool CaptureNavigationController::isBusyWithoutGridOperation() const
{
    // A grid operation holds the busy flag too, but the user may keep moving between grid and
    // photo while it runs.
    return m_page.status().isBusy() && !m_page.runsGridOperation();
}

bool CaptureNavigationController::isArchived(const ViewerCapture &capture) const
{
    // The projection is refreshed before the lookup, so the archived ids are not read from an
    // earlier state.
    m_archive.refresh();
    return m_archive.archivedCaptureIds().contains(capture.capture.id);
}

QList<ViewerCapture> CaptureNavigationController::photoNavigationCaptures()
{
    QList<ViewerCapture> captures;
    for (const ViewerCapture &capture : m_selection.effectiveCaptures()) {
        if (!isArchived(capture)) {
            captures.append(capture);
        }
    }
    QSet<QString> ordinaryFolderIds;
    if (const PagePackage package = m_page.view().package) {
        for (const KorvaneFolder &folder : package->folders) {
            // Without an open package the set stays empty, every capture counts as root and the
            // folder step of the sort decides nothing.
            if (!folder.isProjectRoot) {
                ordinaryFolderIds.insert(folder.id);
            }
        }
    }
    const ViewerCaptureSort sort = m_page.settings().captureSort;
    // Sorts by three keys in turn: floor plans first, then captures in the root, then the order
    // chosen in the settings. A plan in folder F, a photo in the root and a photo in F come out in
    // that order whatever their dates or names. Captures equal in all three keep their incoming
    // order.
    std::stable_sort(
        captures.begin(), captures.end(), [&](const ViewerCapture &a, const ViewerCapture &b) {
            const bool aIsPlan = a.capture.kind == KorvaneCaptureKind::floorPlan;
            if (aIsPlan != (b.capture.kind == KorvaneCaptureKind::floorPlan)) {
                return aIsPlan;
            }
            const bool aIsRoot = isInRootFolder(a, ordinaryFolderIds);
            if (aIsRoot != isInRootFolder(b, ordinaryFolderIds)) {
                return aIsRoot;
            }
            return compareViewerCapturesForView(a, b, sort) < 0;
        });
    return captures;
}

QFuture<void> CaptureNavigationController::selectCaptureFromTree(const ViewerCapture &capture)
{
    // A choice in the tree starts a new path, so the back button must not lead to photos of the
    // earlier one.
    m_state.backStack.clear();
    const QString id = capture.capture.id;
    return continueAfter(&m_page.liveness(), m_selection.selectCapture(capture), [this, id] {
        // The selection may have been refused or overtaken by a newer one. The tree is scrolled
        // only if the requested capture is the one now selected.
        const std::optional<ViewerCapture> &selected = m_page.view().selectedCapture;
        if (m_page.liveness().isMounted() && selected && selected->capture.id == id) {
            m_tree.revealCapture(id);
        }
    });
}

QFuture<void> CaptureNavigationController::selectSpaceFromTree(const KorvaneSpace &requested)
{
    const PagePackage package = m_page.view().package;
    // The space may come from a tree row of a project that is no longer open; its project id must
    // match the open package.
    if (!package || m_page.status().isBusy() || requested.projectId != package->project.id) {
        return QtFuture::makeReadyFuture();
    }
    // The space is looked up again by id, so the id and name used below are those of the open
    // package and a space since removed is ignored.
    const auto space = std::find_if(package->spaces.cbegin(), package->spaces.cend(),
        [&](const KorvaneSpace &candidate) { return candidate.id == requested.id; });
    if (space == package->spaces.cend()) {
        return QtFuture::makeReadyFuture();
    }
    QList<ViewerCapture> candidates;
    for (const ViewerCapture &capture : m_selection.effectiveCaptures()) {
        if (capture.capture.spaceId == space->id && !isArchived(capture)) {
            candidates.append(capture);
        }
    }
    const ViewerCaptureSort sort = m_page.settings().captureSort;
    std::stable_sort(
        candidates.begin(), candidates.end(), [&](const ViewerCapture &a, const ViewerCapture &b) {
            return compareViewerCapturesForView(a, b, sort) < 0;
        });
    // Cleared only after the checks above, so a refused request leaves the way back intact.
    m_state.backStack.clear();
    const QString spaceId = space->id;
    if (!candidates.isEmpty()) {
        return continueAfter(&m_page.liveness(), m_selection.selectCapture(candidates.first()),
            [this, package, spaceId] {
                // Packages are compared by pointer: if another one was opened during the load,
                // this space id would be written into a view it does not belong to.
                if (!m_page.liveness().isMounted() || m_page.view().package != package) {
                    return;
                }
                m_page.view().selectedSpaceId = spaceId;
                m_page.view().projectGridOpen = false;
                m_page.rebuild();
                m_page.saveActiveSession();
            });
    }
    // The space has no photo to show. Moving the ticket first makes a selection still loading
    // outdated, so that it cannot put its photo back after the clearing; then the grid opens on
    // the empty space.
    m_state.selection.next();
    clearShownCapture();
    m_page.view().selectedSpaceId = spaceId;
    m_page.view().projectGridOpen = true;
    m_state.clearTreeHover();
    m_state.clearPhotoLinkHover();
    m_page.status().setStatus(
        QStringLiteral("Prostor %1 je pripravljen za fotografije in meritve.").arg(space->name),
        false);
    m_page.rebuild();
    m_page.saveActiveSession();
    return QtFuture::makeReadyFuture();
}

// The selection is cleared with its ticket moved, so a load still under way would never end
// the preparing flag: it ends here.
void CaptureNavigationController::clearShownCapture()
{
    PageViewState &view = m_page.view();
    // Everything tied to the shown photo goes together: its bytes, its metadata and the marked
    // annotation and lines. A part left behind would be applied to the next photo. Rebuilding and
    // saving are left to the caller.
    m_page.status().setPreparingPhoto(false);
    view.selectedCapture.reset();
    view.photoBytes.reset();
    view.photoMetadata = ViewerPhotoMetadata();
    view.selection.reset();
    view.selectedLineIndexes.clear();
}

void CaptureNavigationController::selectProjectOverview()
{
    if (!m_page.view().package || isBusyWithoutGridOperation()) {
        return;
    }
    // The unorganized package keeps its selected photo under the grid, while the overview of an
    // ordinary project drops it.
    if (isUnorganizedPackage()) {
        showUnorganizedGrid();
    } else {
        showProjectGrid(false, true);
    }
}

// With allowBusy the busy test is skipped. With clearSelection the shown photo is dropped; without
// it the photo stays loaded behind the grid, and toggleProjectGrid can close the grid again
// without a new load.
void CaptureNavigationController::showProjectGrid(bool allowBusy, bool clearSelection)
{
    // A photo move or a structure publish holds the busy flag by its ticket and may show the
    // grid meanwhile.
    if (!m_page.liveness().isActive() || !m_page.view().package
        || (!allowBusy && isBusyWithoutGridOperation() && !m_page.status().busyHolder())) {
        return;
    }
    PageViewState &view = m_page.view();
    view.projectGridOpen = true;
    if (clearSelection) {
        // Both tickets move before the view is cleared, so a load started under an older selection
        // ticket can no longer count as current.
        m_state.selection.next();
        m_state.grid.next();
        clearShownCapture();
    }
    // The grid covers the whole project, so the chosen space is dropped even when the photo is
    // kept.
    view.selectedSpaceId.reset();
    m_state.clearTreeHover();
    m_state.clearPhotoLinkHover();
    m_state.backStack.clear();
    m_page.status().setStatus(QStringLiteral("Fotografije projekta so prikazane v mreži."), false);
    m_page.rebuild();
    m_page.saveActiveSession();
}

void CaptureNavigationController::showUnorganizedGrid()
{
    if (m_page.liveness().isMounted() && isUnorganizedPackage()) {
        showProjectGrid(true, false);
    }
}

bool CaptureNavigationController::isUnorganizedPackage() const
{
    // Either the inbox mark or the name is enough. The name is trimmed and lowercased first, so "
    // Neurejeno " matches as well.
    const PagePackage &package = m_page.view().package;
    return package
        && (package->project.isInbox
            || trimmedText(package->project.name).toLower() == QStringLiteral("neurejeno"));
}

bool CaptureNavigationController::showingProjectGrid() const
{
    // An unorganized package with no selected photo counts as showing the grid even when
    // projectGridOpen is false, since there is nothing else to show.
    const PageViewState &view = m_page.view();
    return view.package
        && (view.projectGridOpen || (isUnorganizedPackage() && !view.selectedCapture));
}

QFuture<void> CaptureNavigationController::toggleProjectGrid()
{
    const PageViewState &view = m_page.view();
    if (!view.package || isBusyWithoutGridOperation()) {
        return QtFuture::makeReadyFuture();
    }
    if (!showingProjectGrid()) {
        showProjectGrid();
        return QtFuture::makeReadyFuture();
    }
    const std::optional<ViewerCapture> &selected = view.selectedCapture;
    // The photo behind the grid is used again only if its bytes are loaded and it is still visible
    // in the tab and not archived. Closing the grid is then a change of one flag, with no load.
    if (selected && view.photoBytes && m_selection.isVisibleToSharedTab(*selected)
        && !isArchived(*selected)) {
        m_page.view().projectGridOpen = false;
        m_page.rebuild();
        m_page.saveActiveSession();
        revealPhotoAfterGrid(view.package, selected->capture.id);
        return QtFuture::makeReadyFuture();
    }
    QList<ViewerCapture> candidates;
    for (const ViewerCapture &capture : m_selection.effectiveCaptures()) {
        if (!isArchived(capture)) {
            candidates.append(capture);
        }
    }
    // With no usable photo behind the grid, the project's initial capture is opened. If none can
    // be chosen, the grid stays open.
    const std::optional<ViewerCapture> first =
        selectInitialProjectCapture(candidates, view.package->folders);
    return first ? openGridCapture(*first) : QtFuture::makeReadyFuture();
}

QFuture<void> CaptureNavigationController::openGridCapture(const ViewerCapture &capture)
{
    const PagePackage package = m_page.view().package;
    if (isBusyWithoutGridOperation() || !package) {
        return QtFuture::makeReadyFuture();
    }
    m_state.backStack.clear();
    const QString id = capture.capture.id;
    return continueAfter(
        &m_page.liveness(), m_selection.selectCapture(capture), [this, package, id] {
            // Each part of this test is one way to miss the photo: the page is gone, another
            // package is open, another capture or none is selected, or the bytes did not load. The
            // grid then stays as it is.
            const PageViewState &view = m_page.view();
            // The grid closes only when the photo is shown.
            if (!m_page.liveness().isMounted() || view.package != package || !view.selectedCapture
                || view.selectedCapture->capture.id != id || !view.photoBytes) {
                return;
            }
            m_page.view().projectGridOpen = false;
            m_page.rebuild();
            m_page.saveActiveSession();
            revealPhotoAfterGrid(package, id);
        });
}

void CaptureNavigationController::revealPhotoAfterGrid(
    const PagePackage &package, const QString &captureId)
{
    // The ticket is taken now and compared after the frame. A selection made in between, or a grid
    // opened again, cancels the reveal, so the tree does not jump to a photo the user has left.
    const quint64 generation = m_state.selection.current();
    m_page.liveness().afterFrame([this, package, captureId, generation] {
        const PageViewState &view = m_page.view();
        if (!m_page.liveness().isActive() || view.package != package
            || !m_state.selection.isCurrent(generation) || !view.selectedCapture
            || view.selectedCapture->capture.id != captureId || view.projectGridOpen) {
            return;
        }
        m_tree.revealCapture(captureId);
    });
}

QFuture<void> CaptureNavigationController::openPhotoLink(const QString &targetCaptureId)
{
    const PageViewState &view = m_page.view();
    // Stricter than the grid methods: a running grid operation blocks photo links too.
    if (!view.package || !view.selectedCapture || m_page.status().isBusy()) {
        return QtFuture::makeReadyFuture();
    }
    const ViewerCapture *target = view.package->captureById(targetCaptureId);
    // A link may name a capture the package does not hold. The user gets an error status, and both
    // the shown photo and the back stack stay unchanged.
    if (!target) {
        m_page.status().setStatus(
            QStringLiteral("Povezana fotografija v tem projektu ne obstaja."), true);
        m_page.rebuild();
        return QtFuture::makeReadyFuture();
    }
    // Only a selection that goes ahead may be returned from: a target the shared tab hides or
    // a hidden folder holds would leave the back button pointing at the capture shown now.
    if (m_selection.isVisibleToSharedTab(*target) && !m_selection.isInHiddenFolder(*target)) {
        m_state.backStack.append(view.selectedCapture->capture.id);
    }
    return m_selection.selectCapture(*target);
}

QFuture<void> CaptureNavigationController::navigateToPreviousCapture()
{
    const PageViewState &view = m_page.view();
    if (!view.package || m_state.backStack.isEmpty() || m_page.status().isBusy()) {
        return QtFuture::makeReadyFuture();
    }
    // The newest id comes off first. Going from A by links to B and then C leaves A, B on the
    // stack, so going back shows B and then A. An id the package no longer holds is removed as
    // well, and the shown photo stays.
    const QString previousId = m_state.backStack.takeLast();
    if (const ViewerCapture *previous = view.package->captureById(previousId)) {
        return m_selection.selectCapture(*previous);
    }
    return QtFuture::makeReadyFuture();
}

void CaptureNavigationController::focusAnnotation(
    const SketchSelection &selection, const NormalizedPoint &point)
{
    m_page.view().selection = selection;
    // Lines marked earlier are cleared so that they do not stay selected beside the annotation.
    m_page.view().selectedLineIndexes.clear();
    m_page.rebuild();
    m_page.focusCanvasPoint(point);
}

void CaptureNavigationController::handleRailHover(
    const std::optional<ViewerCapture> &capture, const std::optional<QPointF> &position)
{
    if (!m_page.liveness().isActive()) {
        return;
    }
    m_state.treeHoverCapture = capture;
    m_state.treeHoverPosition = position;
    // Tree hover and photo-link hover exclude each other, and the newer one wins. When the pointer
    // leaves the row, capture is empty and a link hover is left alone.
    if (capture) {
        m_state.clearPhotoLinkHover();
    }
    m_page.rebuild();
}

void CaptureNavigationController::handlePhotoLinkHover(
    const std::optional<PhotoLinkHoverData> &data)
{
    if (!m_page.liveness().isActive()) {
        return;
    }
    const auto targetOf = [](const std::optional<PhotoLinkHoverData> &hover) {
        return hover ? std::optional<QString>(hover->targetCaptureId) : std::nullopt;
    };
    // Must be worked out before the new hover is stored, as it compares the two. Moving within a
    // link to B gives B and B, so the page is rebuilt for the new position but the tree is not
    // scrolled again.
    const bool targetChanged = targetOf(data) != targetOf(m_state.photoLinkHover);
    m_state.photoLinkHover = data;
    if (data) {
        m_state.clearTreeHover();
        const std::optional<ViewerCapture> &selected = m_page.view().selectedCapture;
        // Remembers the photo the link was hovered on. activePhotoLinkHover compares it with the
        // selected one, so a hover left over from an earlier photo is not shown on the next.
        m_state.photoLinkHoverCaptureId =
            selected ? std::optional<QString>(selected->capture.id) : std::nullopt;
    } else {
        m_state.photoLinkHoverCaptureId.reset();
    }
    m_page.rebuild();
    if (data && targetChanged && !m_page.isPresenting()) {
        revealHoveredPhoto(data->targetCaptureId);
    }
}

void CaptureNavigationController::revealHoveredPhoto(const QString &captureId)
{
    // The overlay finds the tree's thumbnail only once the row is built: rebuild after it.
    continueAfter(&m_page.liveness(), m_tree.revealCapture(captureId), [this, captureId] {
        // By the time the row is revealed the pointer may have left or moved to another link; a
        // rebuild is of use only for the same target.
        const std::optional<PhotoLinkHoverData> hover = activePhotoLinkHover();
        if (m_page.liveness().isActive() && hover && hover->targetCaptureId == captureId) {
            m_page.rebuild();
        }
    });
}

std::optional<PhotoLinkHoverData> CaptureNavigationController::activePhotoLinkHover() const
{
    // The stored hover is filtered here and not erased, so it can show again once the busy state
    // ends and the same photo is still selected.
    if (m_page.isShowingHome() || showingProjectGrid() || m_page.status().isBusy()) {
        return std::nullopt;
    }
    const std::optional<ViewerCapture> &selected = m_page.view().selectedCapture;
    // An empty remembered id differs from every capture id, so it also gives no hover.
    if (!selected || m_state.photoLinkHoverCaptureId != selected->capture.id) {
        return std::nullopt;
    }
    return m_state.photoLinkHover;
}

void CaptureNavigationController::setCaptureSort(ViewerCaptureSort sort)
{
    const ViewerSettings &settings = m_page.settings();
    // Choosing the order already set does not apply the settings again.
    if (settings.captureSort != sort) {
        m_page.applySettings(settings.copyWith({ .captureSort = sort }));
    }
}

void CaptureNavigationController::setUnorganizedSort(const QString &sort)
{
    if (sort == m_homeSections.unorganizedSort()) {
        return;
    }
    m_homeSections.changeUnorganizedSort(sort, m_page.accountId());
    m_page.rebuild();
}

QFuture<void> CaptureNavigationController::saveFloorPlanPreferences(
    const ViewerFloorPlanPreferences &preferences)
{
    return m_page.applySettingsQuietly(m_page.settings().copyWith({ .floorPlan = preferences }));
}

QList<KorvaneCapture> CaptureNavigationController::availableTarnelMarkerCaptures()
{
    QList<KorvaneCapture> available;
    for (const ViewerCapture &capture : m_selection.effectiveCaptures()) {
        // Captures in hidden folders are left out here, while photoNavigationCaptures filters out
        // only archived ones.
        if (!isArchived(capture) && !m_selection.isInHiddenFolder(capture)) {
            available.append(capture.capture);
        }
    }
    return available;
}

QSet<QString> CaptureNavigationController::measuredTarnelAnchorsFor(const KorvaneCapture &capture)
{
    // The anchors are looked up among the same captures that availableTarnelMarkerCaptures offers,
    // so archived captures and those in hidden folders do not take part.
    return m_anchors.measuredAnchorIds(availableTarnelMarkerCaptures(), capture);
}

} // namespace korvane
