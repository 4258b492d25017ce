#pragma once

#include "workspace/export/viewer_project_export_flow.h"
#include "workspace/export/viewer_quick_export.h"
#include "workspace/export/workspace_export_review_source.h"

namespace korvane {

class KorvaneViewerPage;
class KorvaneWorkspaceController;

// What both export pages read and change of the main page: its busy flag, its status,
// whether it is still there, and the page itself as the dialogs' parent.
template <class ExportPage>
class WorkspaceExportPageBasics : public ExportPage
{
public:
    WorkspaceExportPageBasics(KorvaneViewerPage &page, KorvaneWorkspaceController &workspace)
        : m_page(page)
        , m_workspace(workspace)
    {
    }

    bool isBusy() const override;
    void setBusy(bool busy) override;
    void setStatus(const QString &text, bool isError) override;
    bool isActive() const override;
    QWidget *dialogParent() const override;

protected:
    KorvaneViewerPage &m_page;
    KorvaneWorkspaceController &m_workspace;
};

// The main page as the quick export sees it: the shown capture with its visible layers, its
// photo, the lines the user hid or the review hides, its measured anchors, the review drawn
// over it, and the photo view.
class WorkspaceQuickExportPage : public WorkspaceExportPageBasics<QuickExportPage>
{
public:
    using WorkspaceExportPageBasics::WorkspaceExportPageBasics;

    std::optional<QuickExportSubject> subject() const override;
    QuickExportViewport viewport() const override;
};

// The main page as the project export sees it: the open package's captures as the user sees
// them with their measured anchors, the archive, the selection, the settings and the review
// the workspace's export seam gives.
class WorkspaceProjectExportPage : public WorkspaceExportPageBasics<ProjectExportPage>
{
public:
    WorkspaceProjectExportPage(KorvaneViewerPage &page, KorvaneWorkspaceController &workspace);

    std::shared_ptr<const ViewerProjectPackage> package() const override;
    QList<ViewerCapture> effectiveCaptures() const override;
    ViewerCapture effectiveCapture(const ViewerCapture &capture) const override;
    KorvaneCapture visibleCapture(const ViewerCapture &capture) const override;
    QSet<QString> archivedCaptureIds() override;
    std::optional<QString> selectedCaptureId() const override;
    ViewerSettings settings() const override;
    QSet<QString> measuredAnchorIds(const KorvaneCapture &capture) const override;
    ExportReviewSource &review() override { return m_review; }

private:
    WorkspaceExportReviewSource m_review;
};

} // namespace korvane
