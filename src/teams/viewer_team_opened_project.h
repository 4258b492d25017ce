#pragma once

#include "base/shared_future.h"
#include "teams/viewer_team_shared_project.h"

#include <QFuture>
#include <QString>

#include <functional>
#include <optional>

namespace korvane {

// A team-shared project opened read-only: the shared project as last validated and its
// verified download, a package file in a temporary folder of its own. The tab that shows it
// owns it and disposes it when the tab closes (or, failing that, when it is destroyed); the
// clean-up runs once, however often dispose is called, and every call gives its one result.
class ViewerTeamOpenedProject
{
public:
    using CleanUp = std::function<QFuture<void>()>;

    // `downloadFolder` holds the package file `packagePath` and nothing of the user's; the
    // clean-up deletes that folder.
    ViewerTeamOpenedProject(
        ViewerTeamSharedProject project, QString packagePath, QString downloadFolder);
    // The creator's clean-up (which deletes the download and its own bookkeeping).
    ViewerTeamOpenedProject(ViewerTeamSharedProject project, QString packagePath,
        QString downloadFolder, CleanUp cleanUp);
    ~ViewerTeamOpenedProject();

    ViewerTeamOpenedProject(const ViewerTeamOpenedProject &) = delete;
    ViewerTeamOpenedProject &operator=(const ViewerTeamOpenedProject &) = delete;

    const ViewerTeamSharedProject &project() const { return m_project; }
    const QString &packagePath() const { return m_packagePath; }
    const QString &downloadFolder() const { return m_downloadFolder; }
    bool isDisposed() const { return m_cleanUpResult.has_value(); }

    // Replaces the kept project with a newer reading of the same shared project: same
    // identity and the same revision (id, SHA-256, byte length, storage path), while not
    // disposed; otherwise ViewerTeamException conflict and nothing changes.
    void updateValidatedProjectMetadata(const ViewerTeamSharedProject &newer);

    // Starts the clean-up on the first call; every call returns its result. File-system
    // failures of the deletion are ignored, as the system's temporary folder is cleaned anyway.
    QFuture<void> dispose();

private:
    ViewerTeamSharedProject m_project;
    QString m_packagePath;
    QString m_downloadFolder;
    CleanUp m_cleanUp;
    std::optional<SharedFutureResult<void>> m_cleanUpResult;
};

// Whether two readings name the same revision as an opened project must keep it: id,
// SHA-256, byte length and storage path.
bool isSameOpenedRevision(const ViewerCloudBackup &kept, const ViewerCloudBackup &fresh);

} // namespace korvane
