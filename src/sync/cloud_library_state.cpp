/*
 * Holds the library fields the page shows and funnels edits through update, which lets a callback
 * change them and then emits one signal. install and clearAccount are static and work on the
 * fields they are given, so they can run inside such a callback together with further edits.
 * Passes are told apart by a number from the refresh ticket: one that sees a higher number than
 * its own has been overtaken.
 */
#include "sync/cloud_library_state.h"

#include "base/async.h"

namespace korvane {

namespace {

std::optional<ViewerCloudProject> listedProject(
    const QList<ViewerCloudProject> &projects, const QString &projectId)
{
    for (const ViewerCloudProject &project : projects) {
        if (project.projectId == projectId) {
            return project;
        }
    }
    return std::nullopt;
}

void replaceSelectionIn(QList<ViewerCloudProject> &projects, const QString &projectId,
    const std::optional<ViewerCloudProjectCardImageSelection> &selection)
{
    for (ViewerCloudProject &project : projects) {
        if (project.projectId == projectId) {
            project.cardImageSelection = selection;
        }
    }
}

} // namespace

CloudLibraryState::CloudLibraryState(GenerationTicket &refreshGeneration, QObject *parent)
    : QObject(parent)
    , m_refreshGeneration(refreshGeneration)
{
}

quint64 CloudLibraryState::refreshGeneration() const
{
    return m_refreshGeneration.current();
}

quint64 CloudLibraryState::beginRefresh()
{
    return m_refreshGeneration.next();
}

std::optional<ViewerCloudProject> CloudLibraryState::project(const QString &projectId) const
{
    // An id listed in both places gives the active project. The result is a copy, so later updates
    // do not reach it.
    if (std::optional<ViewerCloudProject> active = listedProject(m_fields.projects, projectId)) {
        return active;
    }
    return listedProject(m_fields.archivedProjects, projectId);
}

bool CloudLibraryState::showsProjects() const
{
    return !m_fields.projects.isEmpty() || !m_fields.archivedProjects.isEmpty();
}

void CloudLibraryState::update(const std::function<void(CloudLibraryFields &fields)> &change)
{
    // The signal follows the whole change, also when nothing differs; a callback that throws
    // leaves it unsent.
    change(m_fields);
    Q_EMIT changed();
}

void CloudLibraryState::install(CloudLibraryFields &fields, const ViewerCloudLibrary &library)
{
    fields.projects = library.projects;
    fields.archivedProjects = library.archivedProjects;
    fields.unavailableProjects = library.unavailableProjects;
    fields.archivedPhotoIdsByProject = library.archivedPhotoIdsByProject;
    fields.archivedFolderIdsByProject = library.archivedFolderIdsByProject;
    fields.fromCache = library.fromCache;
    // Cached lists are stale and not live; a backend load with an issue is neither; one without an
    // issue is live. `loading` keeps its value here.
    fields.stale = library.fromCache;
    fields.live = !library.fromCache && !library.loadIssue;
    fields.loadIssue = library.loadIssue;
    fields.actionError.reset();
}

void CloudLibraryState::replaceCloudProjectCardImageSelection(
    const QString &projectId, const std::optional<ViewerCloudProjectCardImageSelection> &selection)
{
    update([&](CloudLibraryFields &fields) {
        replaceSelectionIn(fields.projects, projectId, selection);
        replaceSelectionIn(fields.archivedProjects, projectId, selection);
    });
}

void CloudLibraryState::replaceCloudProjectCardImage(
    const QString &projectId, const ViewerCloudProjectCardImageMetadata &image)
{
    replaceCloudProjectCardImageSelection(
        projectId, ViewerCloudProjectCardImageSelection::fromImage(image));
}

void CloudLibraryState::clearAccount(CloudLibraryFields &fields)
{
    const int failures = fields.consecutiveFailures;
    // A fresh object also resets the marks, the issue and `loading`; just the failure count is
    // carried over.
    fields = CloudLibraryFields();
    fields.consecutiveFailures = failures; // the rebinding resets it
}

} // namespace korvane
