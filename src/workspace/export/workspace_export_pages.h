#pragma once

#include "workspace/export/viewer_project_export_flow.h"
#include "workspace/export/viewer_quick_export.h"

namespace korvane {

class KorvaneViewerPage;
class KorvaneWorkspaceController;

// The main page as the quick export sees it: the page's busy flag and status, the shown
// capture with its visible layers, its photo and the lines the user hid, and the photo view.
class WorkspaceQuickExportPage : public QuickExportPage
{
public:
    WorkspaceQuickExportPage(KorvaneViewerPage &page, KorvaneWorkspaceController &workspace);

    bool isBusy() const override;
    void setBusy(bool busy) override;
    void setStatus(const QString &text, bool isError) override;
    bool isActive() const override;
    QWidget *dialogParent() const override;
    std::optional<QuickExportSubject> subject() const override;
    QuickExportViewport viewport() const override;

private:
    KorvaneViewerPage &m_page;
    KorvaneWorkspaceController &m_workspace;
};

// The main page as the project export sees it: the open package's captures as the user sees
// them, the archive, the selection and the settings. No review is drawn yet.
class WorkspaceProjectExportPage : public ProjectExportPage
{
public:
    WorkspaceProjectExportPage(KorvaneViewerPage &page, KorvaneWorkspaceController &workspace);

    bool isBusy() const override;
    void setBusy(bool busy) override;
    void setStatus(const QString &text, bool isError) override;
    bool isActive() const override;
    QWidget *dialogParent() const override;
    std::shared_ptr<const ViewerProjectPackage> package() const override;
    QList<ViewerCapture> effectiveCaptures() const override;
    ViewerCapture effectiveCapture(const ViewerCapture &capture) const override;
    KorvaneCapture visibleCapture(const ViewerCapture &capture) const override;
    QSet<QString> archivedCaptureIds() override;
    std::optional<QString> selectedCaptureId() const override;
    ViewerSettings settings() const override;
    ExportReviewSource &review() override { return m_review; }

private:
    KorvaneViewerPage &m_page;
    KorvaneWorkspaceController &m_workspace;
    ExportReviewSource m_review;
};

} // namespace korvane
