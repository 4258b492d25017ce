#pragma once

#include "workspace/export/viewer_export_menu.h"
#include "workspace/export/viewer_project_export_flow.h"
#include "workspace/export/viewer_quick_export.h"
#include "workspace/layout/workspace_parts.h"

#include <QPointer>

#include <functional>
#include <memory>

namespace korvane {

// What the export menu works with: the renderer, the project export and the dialogs.
struct WorkspaceExportTools
{
    KorvaneViewerExportService service;
    std::shared_ptr<ExportFileDialogs> fileDialogs; // the system's dialogs when none
    std::shared_ptr<ProjectExportDialogs> projectDialogs{}; // the real dialogs when none
    std::function<void()> printViewport; // "print" does nothing without it
};

// The export menu of the main window's top bar with what its choices run: the quick export
// of the shown photo and the project export, over the page as the two export pages see it.
// The top bar takes the button as its child.
class WorkspaceExportMenu : public WorkspacePart
{
public:
    WorkspaceExportMenu(std::unique_ptr<QuickExportPage> quickPage,
        std::unique_ptr<ProjectExportPage> projectPage, WorkspaceExportTools tools = {});
    ~WorkspaceExportMenu() override;

    QWidget *update(const WorkspaceLayoutFacts &facts) override;

    ViewerExportMenuButton *button() const { return m_button; }
    ViewerQuickExport &quickExport() { return *m_quickExport; }
    ViewerProjectExportFlow &projectExport() { return *m_projectExport; }
    // Runs a menu entry's value as a choice in the menu does.
    void choose(const QString &value);

private:
    std::unique_ptr<QuickExportPage> m_quickPage;
    std::unique_ptr<ProjectExportPage> m_projectPage;
    std::unique_ptr<ViewerQuickExport> m_quickExport;
    std::unique_ptr<ViewerProjectExportFlow> m_projectExport;
    std::function<void()> m_printViewport;
    QPointer<ViewerExportMenuButton> m_button;
    bool m_packageOpen = false;
};

} // namespace korvane
