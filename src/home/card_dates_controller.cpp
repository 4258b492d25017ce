/*
 * Collects the keys of the cards on the page and the dates already known, lets the card dates
 * store observe them, and keeps its answer for the tooltips. cardKeys() and knownDates() read the
 * page afresh at each refresh; changed() is emitted only when the kept map really differs.
 */
#include "home/card_dates_controller.h"

#include "base/when_finished.h"
#include "cloud/library/viewer_cloud_project.h"
#include "library/viewer_card_dates_store.h"
#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_liveness.h"
#include "shell/page/page_stores.h"

#include <QPromise>

namespace korvane {

CardDatesController::CardDatesController(
    KorvaneViewerPage &page, CloudProjects cloudProjects, QObject *parent)
    : QObject(parent)
    , m_page(page)
    , m_cloudProjects(std::move(cloudProjects))
{
}

ViewerCardDateMap CardDatesController::knownDates() const
{
    ViewerCardDateMap known;
    const PageViewState &view = m_page.tabs().view();
    // With no package open there is no creation date to offer, and the map stays empty.
    if (!view.package) {
        return known;
    }
    const Instant created = view.package->project.createdAt;
    known.insert(ViewerCardDatesStore::localKey(view.package->path), created);
    // A cloud key needs both ids. The same creation date then stands under two keys, so the local
    // card and the cloud card agree.
    if (view.cloudOwnerId && view.cloudProjectId) {
        known.insert(
            ViewerCardDatesStore::cloudKey(*view.cloudOwnerId, *view.cloudProjectId), created);
    }
    return known;
}

QStringList CardDatesController::cardKeys() const
{
    QStringList keys;
    for (const ViewerRecentFile &file : m_page.stores().recentFiles()) {
        keys.append(ViewerCardDatesStore::localKey(file.path));
    }
    if (const std::optional<ViewerCloudAccount> &account = m_page.account()) {
        for (const ViewerCloudProject &project : m_cloudProjects()) {
            keys.append(ViewerCardDatesStore::cloudKey(account->id, project.projectId));
        }
    }
    // The open package may also be among the recent files, so a key can occur twice in this list.
    keys.append(knownDates().keys());
    return keys;
}

QFuture<void> CardDatesController::refreshCardDates()
{
    PageCardDatesStore *store = m_page.stores().cardDatesStore();
    PageCardDatesStore unwired; // the page's own form: no date is kept
    QFuture<ViewerCardDateMap> observed =
        (store ? *store : unwired).observe(cardKeys(), knownDates());
    // QPromise can only be moved, so a shared pointer lets the callback hold it while this method
    // still returns its future.
    auto handled = std::make_shared<QPromise<void>>();
    handled->start();
    whenFinished(this, observed, [this, handled](QFuture<ViewerCardDateMap> done) {
        try {
            // result() rethrows a failure held in the future, which is why it is read inside the
            // try.
            const ViewerCardDateMap dates = done.result();
            if (m_page.liveness().isActive() && dates != m_dates) {
                // The map is replaced before the signal, so listeners that call dates() see the
                // new values.
                m_dates = dates;
                Q_EMIT changed();
            }
        } catch (...) {
            // The store keeps its dates in memory when it cannot write; one that cannot answer
            // leaves the map as it was.
        }
        // Reached on success, on a dropped answer and on failure alike, so whoever waits on the
        // returned future is released.
        handled->finish();
    });
    return handled->future();
}

} // namespace korvane
