#pragma once

#include "teams/viewer_team_shared_project.h"

#include <QFuture>
#include <QString>

namespace korvane {

// A team-shared project opened read-only: the shared project and its verified download, a
// package file in a temporary folder of its own. The tab that shows it owns it and disposes it
// when the tab closes; the download is deleted then, once, however often dispose is called.
class ViewerTeamOpenedProject
{
public:
    // `downloadFolder` holds the package file `packagePath` and nothing of the user's.
    ViewerTeamOpenedProject(
        ViewerTeamSharedProject project, QString packagePath, QString downloadFolder);
    ~ViewerTeamOpenedProject();

    ViewerTeamOpenedProject(const ViewerTeamOpenedProject &) = delete;
    ViewerTeamOpenedProject &operator=(const ViewerTeamOpenedProject &) = delete;

    const ViewerTeamSharedProject &project() const { return m_project; }
    const QString &packagePath() const { return m_packagePath; }
    const QString &downloadFolder() const { return m_downloadFolder; }
    bool isDisposed() const { return m_disposed; }

    // Deletes the download folder; file-system failures are ignored, as the system's temporary
    // folder is cleaned anyway. Only the first call deletes.
    QFuture<void> dispose();

private:
    ViewerTeamSharedProject m_project;
    QString m_packagePath;
    QString m_downloadFolder;
    bool m_disposed = false;
};

} // namespace korvane
