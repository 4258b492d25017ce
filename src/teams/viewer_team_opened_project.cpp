#include "teams/viewer_team_opened_project.h"

#include <QDir>

namespace korvane {

ViewerTeamOpenedProject::ViewerTeamOpenedProject(
    ViewerTeamSharedProject project, QString packagePath, QString downloadFolder)
    : m_project(std::move(project))
    , m_packagePath(std::move(packagePath))
    , m_downloadFolder(std::move(downloadFolder))
{
}

ViewerTeamOpenedProject::~ViewerTeamOpenedProject() = default;

QFuture<void> ViewerTeamOpenedProject::dispose()
{
    if (!m_disposed) {
        m_disposed = true;
        if (!m_downloadFolder.isEmpty()) {
            QDir(m_downloadFolder).removeRecursively();
        }
    }
    return QtFuture::makeReadyFuture();
}

} // namespace korvane
