/*
 * Builds the export button of the top bar and routes its choices to the quick export, the project
 * export or the print callback. The constructor gives both exports the same file dialogs and the
 * button callbacks that ask for the current state. After that, update passes on whether a package
 * is open, and choose starts the picked action unless the page is busy.
 */
#include "workspace/export/workspace_export_menu.h"

#include "shell/settings/viewer_settings_enums.h"
#include "workspace/export/export_file_dialogs.h"

namespace korvane {

WorkspaceExportMenu::WorkspaceExportMenu(std::unique_ptr<QuickExportPage> quickPage,
    std::unique_ptr<ProjectExportPage> projectPage, WorkspaceExportTools tools)
    : m_quickPage(std::move(quickPage))
    , m_projectPage(std::move(projectPage))
    , m_printViewport(std::move(tools.printViewport))
{
    // Filled in before the two exports are built, as both take these dialogs.
    if (!tools.fileDialogs) {
        tools.fileDialogs = std::make_shared<SystemExportFileDialogs>();
    }
    m_quickExport =
        std::make_unique<ViewerQuickExport>(*m_quickPage, tools.service, tools.fileDialogs);
    m_projectExport = std::make_unique<ViewerProjectExportFlow>(*m_projectPage,
        ViewerProjectExportService(tools.service), tools.fileDialogs, tools.projectDialogs);
    m_button = new ViewerExportMenuButton([this] { return m_packageOpen; },
        [this] { return m_quickPage->isBusy(); }, [this](const QString &value) { choose(value); });
}

// The button is the top bar's child by now and goes with it.
WorkspaceExportMenu::~WorkspaceExportMenu()
{
    // m_button is a QPointer and reads null once the top bar has deleted it, so only a button
    // without a parent is deleted here.
    if (m_button && !m_button->parent()) {
        delete m_button;
    }
}

QWidget *WorkspaceExportMenu::update(const WorkspaceLayoutFacts &facts)
{
    // Set before refresh(), since the button reads it through its callback.
    m_packageOpen = facts.hasPackage();
    m_button->refresh();
    return m_button;
}

void WorkspaceExportMenu::choose(const QString &value)
{
    if (m_quickPage->isBusy()) {
        return;
    }
    runExportMenuChoice(value,
        { .exportCurrent =
                [this](const QString &format, bool viewportOnly) {
                    m_quickExport->exportCurrent(format, viewportOnly);
                },
            .imageExportFormat =
                [this] { return viewerEnumName(m_projectPage->settings().imageExportFormat); },
            .exportProject = [this] { m_projectExport->exportProject({}); },
            .printViewport = m_printViewport });
}

} // namespace korvane
