/*
 * Plugs the exports into the workspace by setting two of its seams. The layout seam installs a
 * factory for the export menu; when the menu is made, the factory also hands the layout the grids'
 * exporter, and both draw with the same environment. The thumbnail seam renders one annotated PNG
 * per call and turns a failure into no picture.
 */
#include "workspace/export/workspace_exports.h"

#include "base/when_finished.h"
#include "shell/page/korvane_viewer_page.h"
#include "workspace/export/export_file_dialogs.h"
#include "workspace/export/korvane_viewer_export_service.h"
#include "workspace/export/workspace_export_menu.h"
#include "workspace/export/workspace_export_pages.h"
#include "workspace/korvane_workspace_controller.h"
#include "workspace/layout/grid_actions.h"
#include "workspace/layout/workspace_layout_controller.h"
#include "workspace/printing/viewer_print_service.h"
#include "workspace/printing/workspace_viewport_print_page.h"

#include <QCoreApplication>
#include <QPointer>

namespace korvane {

namespace {

// The grids' photo exports: a project export of their own over the page, so that they run
// whether or not the top bar's menu is there.
class GridPhotoExports : public WorkspaceGridExports
{
public:
    GridPhotoExports(KorvaneViewerPage &page, KorvaneWorkspaceController &workspace,
        KorvaneViewerExportService service, std::shared_ptr<ExportFileDialogs> fileDialogs)
        : m_page(page, workspace)
        , m_flow(m_page, ViewerProjectExportService(std::move(service)),
              fileDialogs ? std::move(fileDialogs) : std::make_shared<SystemExportFileDialogs>())
    {
    }

    void exportGridCaptures(const QSet<QString> &captureIds, const QString &format) override
    {
        m_flow.exportGridCaptures(captureIds, format);
    }

private:
    // Declared before the flow, which is built from it: members are constructed in this order and
    // destroyed in reverse, so the flow is gone before its page is.
    WorkspaceProjectExportPage m_page;
    ViewerProjectExportFlow m_flow;
};

} // namespace

void useWorkspaceExports(KorvaneWorkspaceSeams &seams, ViewerExportEnvironment environment,
    std::shared_ptr<ExportFileDialogs> fileDialogs)
{
    // The seam's earlier function is moved into the new one and runs first, so parts it sets are
    // kept, except for the export menu, which is replaced afterwards.
    seams.layoutParts = [previous = std::move(seams.layoutParts), environment, fileDialogs](
                            WorkspaceLayoutParts &parts, KorvaneViewerPage &page,
                            KorvaneWorkspaceController &workspace) {
        if (previous) {
            previous(parts, page, workspace);
        }
        parts.exportMenu = [environment, fileDialogs, &page, &workspace](WorkspaceLayoutActions &) {
            // A copy, because the captured environment is const here and may serve several menus;
            // the catalog added below belongs to this page alone.
            ViewerExportEnvironment drawing = environment;
            if (!drawing.catalog) {
                // The page's icon catalog as it stands when an export draws: the page is made
                // before it is placed among the screens that publish the catalog.
                drawing.catalog = [guard = QPointer<KorvaneViewerPage>(&page)] {
                    // The guard turns null when the page is destroyed, so a late draw gets no
                    // catalog instead of reading a dead page.
                    return guard ? guard->lifecycle().iconCatalog() : nullptr;
                };
            }
            // Without a layout the grids get no exporter, yet the menu is still made.
            if (WorkspaceLayoutController *layout = workspace.layout()) {
                layout->setGridExports(std::make_shared<GridPhotoExports>(
                    page, workspace, KorvaneViewerExportService(drawing), fileDialogs));
            }
            return std::make_unique<WorkspaceExportMenu>(
                std::make_unique<WorkspaceQuickExportPage>(page, workspace),
                std::make_unique<WorkspaceProjectExportPage>(page, workspace),
                WorkspaceExportTools{ .service = KorvaneViewerExportService(drawing),
                    .fileDialogs = fileDialogs,
                    .printViewport = [printPage = std::make_shared<WorkspaceViewportPrintPage>(
                                          page, workspace)] {
                        printCurrentViewport(printPage, ViewerPrintService());
                    } });
        };
    };
    // Set outright, with no call to an earlier function as for the layout parts. It uses the
    // environment as given, without adding the page's icon catalog.
    seams.annotatedThumbnails = [environment](const ViewerCapture &capture,
                                    const QSet<QString> &measuredAnchorIds,
                                    const QByteArray &photoBytes, bool showMeasurementUnits) {
        QFuture<QByteArray> png = KorvaneViewerExportService(environment)
                                      .renderAnnotatedThumbnailPng(capture.capture,
                                          measuredAnchorIds, showMeasurementUnits, photoBytes);
        return continueOn(QCoreApplication::instance(), png,
            [](QFuture<QByteArray> done) -> std::optional<QByteArray> {
                // An exception from the rendering ends here, so whoever waits for a thumbnail
                // receives nullopt and needs no handler for it.
                try {
                    return finishedResult(done);
                } catch (...) {
                    return std::nullopt;
                }
            });
    };
}

} // namespace korvane
