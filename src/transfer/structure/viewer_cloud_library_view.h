#pragma once

#include "cloud/library/viewer_cloud_library.h"

#include <QFuture>
#include <QString>

#include <optional>

namespace korvane {

// The signed-in owner's cloud library as the page's refresh cycle keeps it, for the parts that
// lie below that cycle: they read it and ask it for refreshes. The default knows no library:
// no project is listed and a refresh ends at once.
class ViewerCloudLibraryView
{
public:
    virtual ~ViewerCloudLibraryView();

    // The project among the listed active, then archived projects; none without it.
    virtual std::optional<ViewerCloudProject> project(const QString &projectId) const
    {
        Q_UNUSED(projectId);
        return std::nullopt;
    }
    // The lists were loaded from the backend without any issue.
    virtual bool isLive() const { return false; }
    // Move on with every change of the account's id, and of the signed-in account.
    virtual quint64 accountGeneration() const { return 0; }
    virtual quint64 syncGeneration() const { return 0; }
    // A visible refresh pass, after which the open tab has followed a newer head of its project
    // when it could; ends when the pass has ended, never fails.
    virtual QFuture<void> refresh();

    // The lists of the newest installed pass as one listing, with its cache mark and load issue
    // (empty without a library); `isLive` tells whether it is fresh.
    virtual ViewerCloudLibrary listing() const { return {}; }
    // Rises when a refresh pass starts (and with every account change).
    virtual quint64 refreshGeneration() const { return 0; }
    // A refresh pass without the loading mark; ends when the pass has ended, never fails.
    virtual QFuture<void> refreshInBackground();
};

} // namespace korvane
