/*
 * Receives files dropped on a viewer page and decides what becomes of them. An event filter on the
 * page collects the local paths and the drop position, and handleDroppedEvent then sends them one
 * of three ways: linked to a point on the shown floor plan, imported into a project or folder
 * under the pointer, or opened one after another. The first two take a single image and otherwise
 * report an error on the page's status. Positions enter the handler in physical pixels and are
 * divided down to logical ones there.
 */
#include "shell/tabs/page_drops.h"

#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_status.h"
#include "shell/tabs/page_steps_p.h"
#include "shell/tabs/viewer_open_paths.h"

#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QPromise>
#include <QUrl>

#include <algorithm>

namespace korvane {

namespace {

void setDropError(KorvaneViewerPage &page, const QString &text)
{
    page.status().setStatus(text, true);
}

// Local files of a drag, in drop order; anything else dragged (links, text) is no file.
QStringList localPathsOf(const QMimeData *data)
{
    QStringList paths;
    if (!data || !data->hasUrls()) {
        return paths;
    }
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile()) {
            paths.append(url.toLocalFile());
        }
    }
    return paths;
}

// Opens one path and passes itself on as the continuation, so the next file starts only after the
// step before. For two paths it runs three times: the third finds the list empty and finishes the
// promise. The shared pointers captured in `next` keep list and promise alive between the steps.
void openInTurn(const std::shared_ptr<QPointer<KorvaneViewerPage>> &page,
    const std::shared_ptr<QStringList> &paths, const std::shared_ptr<QPromise<void>> &done)
{
    // The QPointer turns null if the page is destroyed between two files; the promise is still
    // finished, so a waiting future does not hang.
    if (!*page || paths->isEmpty()) {
        done->finish();
        return;
    }
    const QString path = paths->takeFirst();
    // Ignores its argument and serves as both continuations, so the queue goes on through either.
    const auto next = [page, paths, done](auto) { openInTurn(page, paths, done); };
    continueStep<void>((*page)->openPath(path), next, next);
}

} // namespace

// The page is the parent as well as the watched object, so the filter does not outlive the
// reference it holds.
PageDrops::PageDrops(KorvaneViewerPage &page)
    : QObject(&page)
    , m_page(page)
{
    m_page.installEventFilter(this);
}

// Sets the filter's own flag along with the widget's property; with the flag off, eventFilter
// leaves every event to the base class.
void PageDrops::setAcceptsDrops(bool accepts)
{
    m_acceptsDrops = accepts;
    m_page.setAcceptDrops(accepts);
}

void PageDrops::handleDroppedEvent(const ViewerDropEvent &event)
{
    if (m_page.status().isBusy()) {
        return;
    }
    QStringList supported;
    // Unsupported files are dropped silently as long as one supported file remains: a photo
    // together with a .txt goes on as a single image.
    std::copy_if(event.paths.cbegin(), event.paths.cend(), std::back_inserter(supported),
        [](const QString &path) { return isKorvanePath(path) || isImagePath(path); });
    if (supported.isEmpty()) {
        setDropError(m_page,
            QStringLiteral(
                "Med spuščenimi datotekami ni podprte datoteke. Uporabi .korvane ali sliko."));
        return;
    }
    // Logical pixels of the window, as the workspace's own geometry is.
    std::optional<QPointF> position;
    if (event.position) {
        // At a pixel ratio of 1.5, a drop at physical (300, 150) becomes logical (200, 100).
        position = *event.position / m_page.devicePixelRatioF();
    }
    const qsizetype images = std::count_if(supported.cbegin(), supported.cend(), isImagePath);
    const bool oneImage = supported.size() == 1 && images == 1;

    PageWorkspaceHooks &workspace = m_page.workspace();
    const PageViewState &view = m_page.tabs().view();
    std::optional<NormalizedPoint> floorPlanPoint;
    if (position && view.selectedCapture
        && view.selectedCapture->capture.kind == KorvaneCaptureKind::floorPlan) {
        floorPlanPoint = workspace.floorPlanPointAt(*position);
    }
    // Comes before the project and folder targets, so a floor plan under the pointer wins. A drop
    // of only .korvane files skips this branch, as it has no image to link.
    if (floorPlanPoint && workspace.canMutateCloudProject() && images > 0) {
        if (oneImage) {
            workspace.addLinkedPhotoToFloorPlan(supported.first(), *floorPlanPoint);
        } else {
            setDropError(m_page,
                QStringLiteral("Na tloris spusti eno fotografijo JPG, PNG ali WebP naenkrat."));
        }
        return;
    }
    // Without a position there is no target, and the files are simply opened.
    const std::optional<PagePhotoDropTarget> target =
        position ? workspace.photoDropTargetAt(*position) : std::nullopt;
    if (!target) {
        openDroppedPaths(supported);
    } else if (oneImage) {
        workspace.importDroppedPhoto(supported.first(), *target);
    } else {
        setDropError(m_page,
            QStringLiteral("Za dodajanje v projekt ali mapo spusti eno fotografijo naenkrat."));
    }
}

// The future finishes after the last path, or at once for an empty list. Callers may ignore it,
// since the chain holds the promise itself.
QFuture<void> PageDrops::openDroppedPaths(const QStringList &paths)
{
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    openInTurn(std::make_shared<QPointer<KorvaneViewerPage>>(&m_page),
        std::make_shared<QStringList>(paths), done);
    return done->future();
}

bool PageDrops::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != &m_page || !m_acceptsDrops) {
        return QObject::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // Drag enter and drag move events both derive from QDropEvent in Qt, so one cast serves
        // the two cases.
        auto *drag = static_cast<QDropEvent *>(event);
        if (!localPathsOf(drag->mimeData()).isEmpty()) {
            drag->acceptProposedAction();
            return true;
        }
        return false;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        const QStringList paths = localPathsOf(drop->mimeData());
        if (paths.isEmpty()) {
            return false;
        }
        // Accepted before the paths are judged, so the drag source sees a taken drop even if the
        // handler then shows an error.
        drop->acceptProposedAction();
        // The host's drops arrive in physical pixels of the window; these are made the same.
        const QPointF windowPosition = m_page.mapTo(m_page.window(), drop->position());
        handleDroppedEvent({ paths, windowPosition * m_page.devicePixelRatioF() });
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}

} // namespace korvane
