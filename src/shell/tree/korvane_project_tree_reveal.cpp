/*
 * Switches the floor filter if needed, opens the closed containers around a capture and scrolls to
 * its tile, reporting the end through a future. The steps are chained by zero-delay timers, so the
 * event loop gets a turn between them. A generation number taken at the start tells each step
 * whether its reveal is still the latest; a stale one leaves the tree alone and finishes its
 * promise.
 */
#include "shell/tree/korvane_project_tree.h"

#include "shell/tree/project_tree_capture_tile.h"
#include "shell/tree/project_tree_section.h"

#include <QPromise>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

// Revealing a capture: its floor, its sections and its row scrolled into the middle, one frame
// at a time, given up when another reveal starts or the package changes.
namespace korvane {

namespace {

// Runs `step` after the next frame unless the tree has gone.
void afterNextFrame(QWidget *tree, std::function<void(bool treeAlive)> step)
{
    QPointer<QWidget> alive(tree);
    // The timer has no context object, so the step runs in either case and gets false once the
    // tree is destroyed. The last step relies on this to finish its promise.
    QTimer::singleShot(0, [alive, step = std::move(step)] { step(bool(alive)); });
}

} // namespace

QFuture<void> KorvaneProjectTree::revealCapture(const QString &captureId)
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    // Taken before the lookup, so even an unknown id ends a reveal still under way.
    const int generation = ++m_generation;
    const ViewerCapture *found = m_inputs.package.captureById(captureId);
    if (!found) {
        promise->finish();
        return future;
    }
    // Copied because the pointer comes from the current package and the steps run in later frames.
    const ViewerCapture capture = *found;
    QPointer<KorvaneProjectTree> self(this);
    const auto current = [self, generation] { return self && self->m_generation == generation; };
    const auto scrollStep = [self, current, promise, captureId](bool) {
        if (current()) {
            ProjectTreeCaptureTile *tile = self->m_tiles.value(captureId);
            if (tile && tile->isVisibleTo(self)) {
                self->m_content->layout()->activate();
                // With the tile's middle at 900 and a viewport 400 high the bar goes to 700; the
                // bar clamps values outside its range, as for a tile near the top.
                const int middle = tile->mapTo(self->m_content, tile->rect().center()).y();
                QScrollBar *bar = self->m_scroll->verticalScrollBar();
                bar->setValue(middle - self->m_scroll->viewport()->height() / 2);
            }
        }
        afterNextFrame(self, [promise](bool) { promise->finish(); });
    };
    const auto expandStep = [self, current, promise, capture, scrollStep](bool) {
        if (!current()) {
            promise->finish();
            return;
        }
        for (const QString &nodeId : self->m_order->captureContainerIds(
                 capture.capture, self->m_inputs.archivedCaptureIds)) {
            if (ProjectTreeSection *section = self->m_sections.value(nodeId);
                section && !section->isOpen()) {
                self->setSectionOpen(nodeId, true);
            }
        }
        afterNextFrame(self, scrollStep);
    };
    if (!m_order->captureIsVisible(capture.capture, m_filter)) {
        m_filter = { m_order->definedFloorId(capture.capture), false };
        rebuild();
        afterNextFrame(this, expandStep);
    } else {
        expandStep(true);
    }
    return future;
}

} // namespace korvane
