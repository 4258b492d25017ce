#pragma once

#include "sync/cloud_library_state.h"

#include <QFuture>
#include <QString>

#include <memory>
#include <optional>

namespace korvane {

class KorvaneViewerPage;

// The owner's cloud library as the page's cloud library actions read and refresh it, and the
// library section's error text they set. The program gives the one over the page's cloud
// synchronisation (`pageHomeActionsLibrary`); tests give fakes.
class HomeActionsLibrary
{
public:
    virtual ~HomeActionsLibrary();

    virtual CloudLibraryFields view() const = 0;
    // The text the cloud library section shows for the last failed library action; none clears it.
    virtual void setActionError(const std::optional<QString> &text) = 0;
    // One refresh pass of the owner's projects; ends when it has ended, never fails.
    virtual QFuture<void> refreshCloudProjects(bool background) = 0;
    // Rises with every change of the signed-in account; 0 without the cloud synchronisation.
    virtual quint64 accountGeneration() const { return 0; }
    // The listed archived folders of one project become `folderIds`, in one screen update (a
    // folder archive newer than the last refresh); nothing without the cloud synchronisation.
    virtual void setArchivedFolderIds(const QString &projectId, const QSet<QString> &folderIds)
    {
        Q_UNUSED(projectId);
        Q_UNUSED(folderIds);
    }
};

// Over the cloud synchronisation of `page`, looked up at every call: a page without it lists
// nothing and its refreshes end at once.
std::shared_ptr<HomeActionsLibrary> pageHomeActionsLibrary(KorvaneViewerPage &page);

} // namespace korvane
