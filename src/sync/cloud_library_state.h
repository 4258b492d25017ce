#pragma once

#include "cloud/library/viewer_cloud_library.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace korvane {

class GenerationTicket;

// The fields of the owner's cloud library as the page shows it.
struct CloudLibraryFields
{
    // The lists of the last installed load (or of none: empty).
    QList<ViewerCloudProject> projects;
    QList<ViewerCloudProject> archivedProjects;
    QList<ViewerCloudUnavailableProject> unavailableProjects;
    QHash<QString, QSet<QString>> archivedPhotoIdsByProject;
    QHash<QString, QSet<QString>> archivedFolderIdsByProject;
    bool fromCache = false; // the installed load came from the local cache
    std::optional<ViewerCloudLoadIssue> loadIssue; // of the last pass, failed or installed
    bool stale = false; // the lists come from the cache or are left over from an earlier load
    bool live = false; // the lists were loaded from the backend without any issue
    bool loading = false; // a visible refresh runs
    std::optional<QString> actionError; // of the last library action
    int consecutiveFailures = 0;

    bool operator==(const CloudLibraryFields &) const = default;
};

// The signed-in owner's cloud library as the page shows it: the lists of the newest installed
// refresh pass, its marks, the failures in a row that lengthen the refresh delay, and the
// refresh generation (the page's cloud refresh ticket), which every pass, every account change
// and the page's end raise. The home screen, the structure edits, the imports and the move
// reconciliation read it; only the refresh cycle and the account changes write it, each change
// in one screen update that ends in one `changed`.
class CloudLibraryState : public QObject
{
    Q_OBJECT

public:
    explicit CloudLibraryState(GenerationTicket &refreshGeneration, QObject *parent = nullptr);

    const CloudLibraryFields &fields() const { return m_fields; }
    quint64 refreshGeneration() const;
    // A new pass: raises the refresh generation and gives it.
    quint64 beginRefresh();

    // The project of that id among the active, then the archived projects; none without one.
    std::optional<ViewerCloudProject> project(const QString &projectId) const;
    // Any own active or archived project is shown.
    bool showsProjects() const;

    // One screen update: `change` edits the fields, then `changed` is emitted once.
    void update(const std::function<void(CloudLibraryFields &fields)> &change);
    // The lists, marks, issue and action error of `library` as installed by a pass; the
    // failure count is left to the caller.
    static void install(CloudLibraryFields &fields, const ViewerCloudLibrary &library);
    // The account changed: nothing of the previous account's library remains.
    static void clearAccount(CloudLibraryFields &fields);
    // Every listed project (active and archived) with that id now carries `selection`, or no
    // selection at all when it is none; one screen update.
    void replaceCloudProjectCardImageSelection(const QString &projectId,
        const std::optional<ViewerCloudProjectCardImageSelection> &selection);
    // The same with the selection of a newly chosen image: its owner, project, generation and
    // selection time.
    void replaceCloudProjectCardImage(
        const QString &projectId, const ViewerCloudProjectCardImageMetadata &image);

Q_SIGNALS:
    void changed();

private:
    GenerationTicket &m_refreshGeneration;
    CloudLibraryFields m_fields;
};

} // namespace korvane
