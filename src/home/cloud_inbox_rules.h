#pragma once

#include "cloud/screens/viewer_cloud_inbox_sources.h"
#include "sync/cloud_library_state.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace korvane {

// The cloud inbox as the page's own listing judges it: the inbox refresh's sources and findings
// (`inbox`), the library the page shows (`library`) and the signed-in account. A source counts
// only while the listing still names its project at the same revision, so nothing of a project
// that changed since the last inbox refresh is shown or opened until the inbox is refreshed.
struct CloudInboxFacts
{
    const ViewerCloudInboxSources::State &inbox;
    const CloudLibraryFields &library;
    std::optional<QString> accountId;

    // The project's latest revision belongs to the signed-in account and the listed active
    // projects hold it with the same revision key.
    bool isCurrentInboxProject(const ViewerCloudProject &project) const;
    // The inbox's sources whose project is current, in their order.
    QList<ViewerCloudInboxSource> currentInboxSources() const;
    // The active photos of the current sources without the photos the library lists as
    // archived (before the next inbox refresh drops them too), newest first, equal times by
    // their inbox key.
    QList<ViewerCapture> cloudInboxCaptures() const;
    // The listed active projects the last inbox refresh found to be inbox projects, when there
    // is more than one of them or a source could not be checked; otherwise none, and a single
    // checked inbox project stays an ordinary card.
    QSet<QString> groupedInboxProjectIds() const;
};

} // namespace korvane
