/*
 * Carries one print of the visible view from the page's state checks to its status text, and finds
 * the canvas that shows the photo. A throw while the print is being started and a failure
 * delivered by the future end in the same error text. The callback keeps the page object alive by
 * shared pointer, and asks whether the page is still active before it writes a status.
 */
#include "workspace/printing/viewport_printing.h"

#include "base/when_finished.h"
#include "canvas/viewer_canvas.h"
#include "shell/error_message.h"
#include "workspace/korvane_workspace_controller.h"
#include "workspace/layout/workspace_layout_controller.h"
#include "workspace/layout/workspace_screen.h"
#include "workspace/printing/viewer_print_service.h"

#include <QFuture>

namespace korvane {

namespace {

QString printFailureText(const std::exception &failure)
{
    return QStringLiteral("Tiskanje ni uspelo: ") + viewerErrorMessage(failure);
}

} // namespace

ViewportPrintPage::~ViewportPrintPage() = default;

void printCurrentViewport(
    const std::shared_ptr<ViewportPrintPage> &page, const ViewerPrintService &service)
{
    const std::optional<QString> title = page->selectedPhotoName();
    if (page->isBusy() || !page->hasCanvas() || !title) {
        return;
    }
    QFuture<bool> printed;
    // Making the PNG can throw before there is a future to carry the failure, so this first stage
    // has its own catch.
    try {
        printed = service.printViewportPng(page->visibleViewportPng(), *title);
    } catch (const std::exception &failure) {
        page->setStatus(printFailureText(failure), true);
        return;
    }
    // An answer after the page's context has gone is dropped, and so is a cancelled print.
    whenFinished(page->context(), printed, [page](QFuture<bool> finished) {
        bool done = false;
        try {
            finished.waitForFinished(); // rethrows the print's failure
            // A cancelled future finishes without a result, and `result()` must not be called on
            // it.
            if (finished.resultCount() == 0) {
                return;
            }
            done = finished.result();
        } catch (const std::exception &failure) {
            if (page->isActive()) {
                page->setStatus(printFailureText(failure), true);
            }
            return;
        }
        if (page->isActive()) {
            page->setStatus(done ? QStringLiteral("Vidni pogled je poslan v tisk.")
                                 : QStringLiteral("Tiskanje je preklicano."),
                false);
        }
    });
}

KorvaneViewerCanvas *shownPhotoCanvas(const KorvaneWorkspaceController &workspace)
{
    WorkspaceLayoutController *layout = workspace.layout();
    WorkspaceScreen *screen = layout ? layout->screen() : nullptr;
    QWidget *photo = screen ? screen->photo() : nullptr;
    // The photo widget can be the canvas itself or contain it, so the cast is tried before the
    // children are searched. Casting a null `photo` gives null, and the search is then skipped.
    auto *canvas = dynamic_cast<KorvaneViewerCanvas *>(photo);
    if (!canvas && photo) {
        canvas = photo->findChild<KorvaneViewerCanvas *>();
    }
    return canvas;
}

} // namespace korvane
