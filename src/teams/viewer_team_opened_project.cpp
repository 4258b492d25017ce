#include "teams/viewer_team_opened_project.h"

#include "cloud/viewer_team_exception.h"

#include <QCoreApplication>
#include <QDir>

namespace korvane {

ViewerTeamOpenedProject::ViewerTeamOpenedProject(
    ViewerTeamSharedProject project, QString packagePath, QString downloadFolder)
    : ViewerTeamOpenedProject(
        std::move(project), std::move(packagePath), downloadFolder, [downloadFolder] {
            if (!downloadFolder.isEmpty()) {
                QDir(downloadFolder).removeRecursively();
            }
            return QtFuture::makeReadyFuture();
        })
{
}

ViewerTeamOpenedProject::ViewerTeamOpenedProject(
    ViewerTeamSharedProject project, QString packagePath, QString downloadFolder, CleanUp cleanUp)
    : m_project(std::move(project))
    , m_packagePath(std::move(packagePath))
    , m_downloadFolder(std::move(downloadFolder))
    , m_cleanUp(std::move(cleanUp))
{
}

ViewerTeamOpenedProject::~ViewerTeamOpenedProject()
{
    // A project dropped without closing its tab still leaves no download behind.
    if (!isDisposed()) {
        dispose();
    }
}

bool isSameOpenedRevision(const ViewerCloudBackup &kept, const ViewerCloudBackup &fresh)
{
    return kept.id == fresh.id && kept.sha256 == fresh.sha256 && kept.byteLength == fresh.byteLength
        && kept.storagePath == fresh.storagePath;
}

void ViewerTeamOpenedProject::updateValidatedProjectMetadata(const ViewerTeamSharedProject &newer)
{
    if (isDisposed() || newer.identity() != m_project.identity()
        || !isSameOpenedRevision(m_project.backup, newer.backup)) {
        throw ViewerTeamException(ViewerTeamFailure::conflict);
    }
    m_project = newer;
}

QFuture<void> ViewerTeamOpenedProject::dispose()
{
    if (!m_cleanUpResult) {
        // Marked before the clean-up runs, so a clean-up that disposes again finds it started.
        // The application object hears the clean-up's end: the project is no QObject.
        m_cleanUpResult.emplace(QCoreApplication::instance(), QtFuture::makeReadyFuture());
        QFuture<void> cleanUp;
        try {
            cleanUp = m_cleanUp ? m_cleanUp() : QtFuture::makeReadyFuture();
        } catch (...) {
            cleanUp = QtFuture::makeExceptionalFuture(std::current_exception());
        }
        m_cleanUpResult.emplace(QCoreApplication::instance(), cleanUp);
    }
    return m_cleanUpResult->follow(); // each caller may attach a continuation of its own
}

} // namespace korvane
