#pragma once

#include "shell/page/page_stores.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>

namespace korvane {

class KorvaneViewerPage;
struct ViewerCloudProject;

// The cards' first-seen dates as the page shows them in their tooltips. A refresh tells the
// card dates store every card shown now (the recent files, then the signed-in owner's active
// and archived cloud projects) and the creation date of the open package's project, under its
// file's key and, for a cloud tab, under its cloud key; the store's answer becomes the map.
class CardDatesController : public QObject
{
    Q_OBJECT

public:
    // The signed-in owner's listed cloud projects: the active ones, then the archived ones.
    using CloudProjects = std::function<QList<ViewerCloudProject>()>;

    CardDatesController(
        KorvaneViewerPage &page, CloudProjects cloudProjects, QObject *parent = nullptr);

    const ViewerCardDateMap &dates() const { return m_dates; }

    // Ends when the answer is on the page, or when it was dropped (the page is going, the
    // store failed: the map stays as it was).
    QFuture<void> refreshCardDates();

    // The keys a refresh observes now, in order, and the known dates.
    QStringList cardKeys() const;
    ViewerCardDateMap knownDates() const;

Q_SIGNALS:
    void changed();

private:
    KorvaneViewerPage &m_page;
    CloudProjects m_cloudProjects;
    ViewerCardDateMap m_dates;
};

} // namespace korvane
