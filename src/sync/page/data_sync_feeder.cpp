/*
 * Feeds the data and sync dialog from the page's live state and runs the actions started there.
 * The feeder holds no copy of that state: each value is worked out from its sources when the
 * dialog asks, by combining open tabs, listed projects and linked-structure messages. The actions
 * are chains of futures sharing one promise, where a step starts only after the one before it
 * succeeded and the first failure ends the chain. The page-backed sources look up the page, cloud
 * service and controllers again on each call, and answer with empty values or finished futures
 * when one is gone.
 */
#include "sync/page/data_sync_feeder.h"

#include "base/when_finished.h"
#include "cloud/library/viewer_cloud_library_loader.h"
#include "cloud/screens/live_cloud_screen_service.h"
#include "cloud/screens/viewer_data_sync_dialog.h"
#include "cloud/screens/window/viewer_cloud_screens_window.h"
#include "cloud/viewer_cloud_service.h"
#include "look/viewer_modal_dialog.h"
#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_services.h"
#include "shell/page/page_stores.h"
#include "shell/page/page_tab.h"
#include "sync/cloud_library_state.h"
#include "sync/page/cloud_refresh_controller.h"
#include "sync/page/linked_structure_controller.h"
#include "sync/page/page_cloud_sync.h"
#include "sync/page/tab_draft_controller.h"
#include "sync/page/tab_publish_controller.h"
#include "sync/page/team_projects_controller.h"
#include "teams/viewer_team_opened_project.h"

#include <QPointer>
#include <QPromise>

namespace korvane {

DataSyncSources::~DataSyncSources() = default;

namespace {

// Owner "o1" and project "p1" give "o1/p1", the form in which the linked structure's messages are
// looked up. A different order or separator would find no message.
QString keyOf(const QString &ownerId, const QString &projectId)
{
    return ownerId + u'/' + projectId;
}

// Runs `next` once `future` succeeded; a failure ends `promise` with it.
template <typename Next>
void thenOr(
    QObject *context, QFuture<void> future, std::shared_ptr<QPromise<void>> promise, Next next)
{
    // Success leaves the promise open: `next` has to finish it or pass it on to a further step,
    // otherwise the future handed to the dialog never ends.
    whenSucceeded(
        context, std::move(future), std::move(next), [promise](std::exception_ptr failure) {
            promise->setException(failure);
            // Setting the exception alone does not end the future; finishing does.
            promise->finish();
        });
}

} // namespace

DataSyncFeeder::DataSyncFeeder(std::unique_ptr<DataSyncSources> sources, QObject *parent)
    : QObject(parent)
    , m_sources(std::move(sources))
{
}

DataSyncFeeder::~DataSyncFeeder() = default;

// A team-shared tab's messages are kept under the shared project; the others' under the tab's
// cloud owner and project.
std::optional<QString> DataSyncFeeder::messageKey(const PageTab &tab) const
{
    if (tab.view.sharedProject) {
        const ViewerTeamProjectRef &shared = tab.view.sharedProject->project().project;
        return keyOf(shared.ownerId, shared.projectId);
    }
    // Both ids are needed for a key. A tab with only one of them, or neither, has no key and so
    // shows no linked-structure messages.
    if (tab.view.cloudOwnerId && tab.view.cloudProjectId) {
        return keyOf(*tab.view.cloudOwnerId, *tab.view.cloudProjectId);
    }
    return std::nullopt;
}

// Starts from the status the tab gives by itself, then adds what only the sources know:
// linked-structure messages, the running publish, the signed-in account and the listed cloud
// heads.
ViewerProjectSaveStatus DataSyncFeeder::statusOf(const PageTab &tab) const
{
    ViewerProjectSaveStatus status = viewerProjectSaveStatus(tab);
    const std::optional<QString> key = messageKey(tab);
    const std::optional<QString> failure = key ? m_sources->structureFailure(*key) : std::nullopt;
    const std::optional<QString> acknowledgement =
        key ? m_sources->pendingAcknowledgement(*key) : std::nullopt;
    QStringList lines;
    if (!tab.status.isEmpty()) {
        lines << tab.status;
    }
    // The order is fixed: the tab's own text, then the failure, then the acknowledgement. With the
    // texts "A", none and "C" the details become "A" and "C" on two lines, without a blank one
    // between them.
    for (const std::optional<QString> &line : { failure, acknowledgement }) {
        if (line) {
            lines << *line;
        }
    }
    status.details = lines.join(u'\n');
    // A floor plan failure alone keeps the project waiting for the cloud, even when the tab has no
    // unsent edits and no upload left.
    status.cloudPending = TabPublishController::sessionHasPendingCloudEdits(tab)
        || tab.pendingUpload.has_value() || failure.has_value();
    // Compares addresses, so it is true for that very tab object and not for another tab showing
    // the same project.
    status.publishing = m_sources->tabBeingPublished() == &tab;
    const std::optional<QString> owner =
        tab.view.cloudOwnerId ? tab.view.cloudOwnerId : tab.view.draftOwnerId;
    // An empty account differs from any owner, so a tab owned by "u1" counts as a mismatch when
    // "u2" is signed in and also when nobody is. A tab without an owner never does.
    status.ownerMismatch = owner && owner != m_sources->accountId();
    // Fills in the confirmation time only when the tab's own status has none. The listed head must
    // have the same project, owner and package hash: equal bytes show that the cloud holds what is
    // open here, while a newer or older head says nothing about it.
    if (!status.lastConfirmedAt && tab.view.cloudProjectId && tab.view.cloudOwnerId
        && tab.view.package) {
        for (const ViewerCloudProject &project : m_sources->activeProjects()) {
            const ViewerCloudBackup &latest = project.latestBackup;
            if (project.projectId == *tab.view.cloudProjectId
                && latest.userId == *tab.view.cloudOwnerId
                && latest.sha256 == tab.view.package->sha256) {
                status.lastConfirmedAt = latest.createdAt;
            }
        }
    }
    return status;
}

QList<ViewerProjectSaveStatus> DataSyncFeeder::statuses() const
{
    QList<ViewerProjectSaveStatus> statuses;
    for (const std::shared_ptr<PageTab> &tab : m_sources->tabs()) {
        // Tabs without a package are left out, so the list can be shorter than the tab row and its
        // positions are not tab indexes.
        if (tab && tab->view.package) {
            statuses.append(statusOf(*tab));
        }
    }
    return statuses;
}

QString DataSyncFeeder::syncDescription() const
{
    // Checked before the realtime connection, so the signed-out text wins whatever state the
    // connection is in.
    if (!m_sources->accountId()) {
        return kSignedOutDescription;
    }
    if (m_sources->isRealtimeConnected()) {
        return kRealtimeDescription;
    }
    // With a setting of 30 the text reads "vsakih 30 sekund".
    return QStringLiteral("Spremembe drugih naprav preverjam vsakih ")
        + QString::number(m_sources->cloudRefreshSeconds())
        + QStringLiteral(" sekund. V ozadju redkeje.");
}

QHash<QString, QString> DataSyncFeeder::projectNames() const
{
    QHash<QString, QString> names;
    // Later inserts replace earlier ones for the same id: an archived entry wins over an active
    // one, and an open tab's title, added last, wins over both.
    for (const QList<ViewerCloudProject> &projects :
        { m_sources->activeProjects(), m_sources->archivedProjects() }) {
        for (const ViewerCloudProject &project : projects) {
            names.insert(project.projectId, project.projectName);
        }
    }
    for (const std::shared_ptr<PageTab> &tab : m_sources->tabs()) {
        if (tab && tab->view.cloudProjectId) {
            names.insert(*tab->view.cloudProjectId, tab->title);
        }
    }
    return names;
}

QSet<QString> DataSyncFeeder::pendingProjectIds() const
{
    QSet<QString> pending;
    if (const std::optional<QString> accountId = m_sources->accountId()) {
        for (const ViewerCloudProject &project : m_sources->activeProjects()) {
            // The listed projects are looked up under the signed-in account as owner, so signed
            // out this part adds nothing and only the open tabs count.
            if (m_sources->structureFailure(keyOf(*accountId, project.projectId))) {
                pending.insert(project.projectId);
            }
        }
    }
    for (const std::shared_ptr<PageTab> &tab : m_sources->tabs()) {
        // Team-shared tabs are left out here, as they are when publishing. A project found both
        // here and above appears once, since the result is a set.
        if (tab && tab->view.cloudProjectId && !tab->isTeamShared()
            && (tab->pendingUpload || TabPublishController::sessionHasPendingCloudEdits(*tab))) {
            pending.insert(*tab->view.cloudProjectId);
        }
    }
    return pending;
}

QFuture<void> DataSyncFeeder::refresh()
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    // Team projects are refreshed after the cloud projects, not beside them. If the first refresh
    // fails, the second does not start and the caller gets the first one's failure.
    thenOr(this, m_sources->refreshCloudProjects(), promise, [this, promise] {
        thenOr(this, m_sources->refreshTeamProjects(), promise, [promise] { promise->finish(); });
    });
    return promise->future();
}

QFuture<void> DataSyncFeeder::syncNow()
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    const std::shared_ptr<PageTab> active = m_sources->activeTab();
    // Floor plans are stored under the project's owner. For a team-shared tab that is the sharing
    // owner, not the signed-in account.
    std::optional<QString> owner = m_sources->accountId();
    if (active && active->view.sharedProject) {
        owner = active->view.sharedProject->project().project.ownerId;
    }
    const std::optional<QString> project = active && active->view.package
        ? std::optional(active->view.package->project.id)
        : std::nullopt;
    // Without a service, an owner or an open package there is nothing to retry, and the finished
    // future lets the chain go straight to the refreshes.
    const QFuture<void> retried = m_sources->hasCloudService() && owner && project
        ? m_sources->retryFailedFloorPlanDownloads(*owner, *project)
        : QtFuture::makeReadyFuture();
    thenOr(this, retried, promise, [this, promise] {
        thenOr(this, m_sources->refreshCloudProjects(), promise, [this, promise] {
            thenOr(this, m_sources->refreshTeamProjects(), promise, [this, promise] {
                // The tabs are read only once the structure refresh has succeeded, so the
                // publishing works on the tabs open at that moment and not on those open when the
                // sync was started.
                thenOr(this, m_sources->refreshLinkedStructure(), promise,
                    [this, promise] { publishFrom(m_sources->tabs(), promise); });
            });
        });
    });
    return promise->future();
}

// Publishes the first pending tab of `tabs`, then the rest, one after another.
void DataSyncFeeder::publishFrom(
    QList<std::shared_ptr<PageTab>> tabs, std::shared_ptr<QPromise<void>> promise)
{
    // Whether a tab is pending is asked when its turn comes, so one edited during an earlier
    // publish is still sent. With tabs A (pending), B (nothing to send) and C (pending), A is
    // published, B is skipped, then C is published and the promise finishes. A tab already passed
    // is not visited again.
    while (!tabs.isEmpty()) {
        const std::shared_ptr<PageTab> tab = tabs.takeFirst();
        if (tab && tab->view.cloudProjectId && !tab->isTeamShared()
            && TabPublishController::sessionHasPendingCloudEdits(*tab)) {
            // The remaining tabs travel in the continuation, which holds shared ownership of them
            // until their turn. A failed publish ends the promise and leaves the rest unpublished.
            thenOr(this, m_sources->publish(tab), promise,
                [this, tabs, promise] { publishFrom(tabs, promise); });
            return;
        }
    }
    promise->finish();
}

ViewerDataSyncInputs DataSyncFeeder::inputs(ViewerCloudScreenService *cloudService)
{
    ViewerDataSyncInputs inputs;
    inputs.cloudService = cloudService;
    // The callbacks hold a guarded pointer, so one called after the feeder is destroyed gives an
    // empty value or a finished future instead of reaching into a dead object.
    const QPointer<DataSyncFeeder> self(this);
    inputs.statuses = [self] { return self ? self->statuses() : QList<ViewerProjectSaveStatus>(); };
    inputs.syncDescription = [self] {
        return self ? self->syncDescription() : kSignedOutDescription;
    };
    inputs.syncNow = [self] { return self ? self->syncNow() : QtFuture::makeReadyFuture(); };
    inputs.onLifecycleChanged = [self] {
        if (!self) {
            return QtFuture::makeReadyFuture();
        }
        // Has to come before the refresh: the catalog must already be forgotten when that refresh
        // loads it, or the load would not ask for the whole of it.
        self->m_sources->forgetVerifiedCatalog();
        return self->refresh();
    };
    inputs.projectNames = [self] {
        return self ? self->projectNames() : QHash<QString, QString>();
    };
    inputs.pendingProjectIds = [self] {
        return self ? self->pendingProjectIds() : QSet<QString>();
    };
    return inputs;
}

namespace {

// The program's sources: the page, its cloud synchronisation and the cloud service.
class PageDataSyncSources : public DataSyncSources
{
public:
    // The page and the service are held through guarded pointers that become null when either is
    // destroyed, so neither is kept alive from here.
    PageDataSyncSources(
        KorvaneViewerPage &page, ViewerCloudService *cloud, DataSyncFloorPlanRetry retryFloorPlans)
        : m_page(&page)
        , m_cloud(cloud)
        , m_retryFloorPlans(std::move(retryFloorPlans))
    {
    }

    QList<std::shared_ptr<PageTab>> tabs() const override
    {
        return m_page ? m_page->tabs().tabs() : QList<std::shared_ptr<PageTab>>();
    }
    std::shared_ptr<PageTab> activeTab() const override
    {
        if (!m_page) {
            return nullptr;
        }
        const int index = m_page->tabs().activeIndex();
        const auto &tabs = m_page->tabs().tabs();
        // An index outside the list, such as -1, means no active tab.
        return index >= 0 && index < tabs.size() ? tabs[index] : nullptr;
    }
    std::optional<QString> accountId() const override
    {
        if (!m_page || !m_page->account()) {
            return std::nullopt;
        }
        return m_page->account()->id;
    }
    bool hasCloudService() const override { return m_cloud && !m_cloud->isDisposed(); }
    bool isRealtimeConnected() const override
    {
        PageCloudSync *sync = syncOf();
        return sync && sync->refresh().isRealtimeConnected();
    }
    int cloudRefreshSeconds() const override
    {
        return m_page ? m_page->stores().settings().cloudRefreshSeconds : 0;
    }
    QList<ViewerCloudProject> activeProjects() const override
    {
        PageCloudSync *sync = syncOf();
        return sync ? sync->library().fields().projects : QList<ViewerCloudProject>();
    }
    QList<ViewerCloudProject> archivedProjects() const override
    {
        PageCloudSync *sync = syncOf();
        return sync ? sync->library().fields().archivedProjects : QList<ViewerCloudProject>();
    }
    std::optional<QString> structureFailure(const QString &key) const override
    {
        LinkedStructureController *structure = structureOf();
        return structure ? structure->floorPlanFailures().value(key) : std::nullopt;
    }
    std::optional<QString> pendingAcknowledgement(const QString &key) const override
    {
        LinkedStructureController *structure = structureOf();
        return structure ? structure->pendingAcknowledgements().value(key) : std::nullopt;
    }
    const PageTab *tabBeingPublished() const override
    {
        TabDraftController *drafts = draftsOf();
        return drafts ? drafts->publishing().tabBeingPublished() : nullptr;
    }

    QFuture<void> retryFailedFloorPlanDownloads(
        const QString &ownerId, const QString &projectId) override
    {
        // An empty retry function must not be called, since std::function would throw; it counts
        // as nothing to retry.
        if (!hasCloudService() || !m_retryFloorPlans) {
            return QtFuture::makeReadyFuture();
        }
        return m_retryFloorPlans(*m_cloud, ownerId, projectId);
    }
    QFuture<void> refreshCloudProjects() override
    {
        PageCloudSync *sync = syncOf();
        return sync ? sync->refresh().refreshCloudProjects(false) : QtFuture::makeReadyFuture();
    }
    QFuture<void> refreshTeamProjects() override
    {
        PageCloudSync *sync = syncOf();
        // Works through the interface without a cast, so a do-nothing part simply ends at once.
        // The part itself must be present, which filling the empty parts ensures.
        return sync ? sync->parts().teams->refreshTeamProjects(false) : QtFuture::makeReadyFuture();
    }
    QFuture<void> refreshLinkedStructure() override
    {
        return m_page ? m_page->cloudSync().refreshLinkedStructure(false)
                      : QtFuture::makeReadyFuture();
    }
    QFuture<void> publish(const std::shared_ptr<PageTab> &tab) override
    {
        TabDraftController *drafts = draftsOf();
        return drafts ? drafts->publishing().publishSessionEditedPackageToCloud(tab)
                      : QtFuture::makeReadyFuture();
    }
    void forgetVerifiedCatalog() override
    {
        if (hasCloudService()) {
            m_cloud->library().forgetVerifiedCatalog();
        }
    }

private:
    PageCloudSync *syncOf() const { return m_page ? PageCloudSync::of(*m_page) : nullptr; }
    LinkedStructureController *structureOf() const
    {
        PageCloudSync *sync = syncOf();
        // The part may be the do-nothing default, which is not this controller. The cast then
        // gives null and the callers report no messages.
        return sync ? dynamic_cast<LinkedStructureController *>(sync->parts().linkedStructure.get())
                    : nullptr;
    }
    TabDraftController *draftsOf() const
    {
        PageCloudSync *sync = syncOf();
        // Null with the do-nothing drafts part: no tab then counts as being published, and a
        // publish ends at once without sending anything.
        return sync ? dynamic_cast<TabDraftController *>(sync->parts().drafts.get()) : nullptr;
    }

    QPointer<KorvaneViewerPage> m_page;
    QPointer<ViewerCloudService> m_cloud;
    DataSyncFloorPlanRetry m_retryFloorPlans;
};

} // namespace

std::unique_ptr<DataSyncSources> pageDataSyncSources(
    KorvaneViewerPage &page, ViewerCloudService *cloud, DataSyncFloorPlanRetry retryFloorPlans)
{
    return std::make_unique<PageDataSyncSources>(page, cloud, std::move(retryFloorPlans));
}

void useViewerDataSyncFeeder(
    PageServices &services, ViewerCloudServiceHandle cloud, DataSyncFloorPlanRetry retryFloorPlans)
{
    // The handle is captured rather than the service, so the service is looked up each time the
    // dialog is opened.
    services.showDataSync = [cloud, retryFloorPlans](KorvaneViewerPage &page) {
        ViewerCloudService *service = cloud.service();
        // A disposed service is treated like none, so no screen service is built on it.
        if (service && service->isDisposed()) {
            service = nullptr;
        }
        // Created without a parent because the dialog needs the feeder's inputs before it exists
        // itself; the dialog becomes its owner right after it is shown.
        auto *feeder = new DataSyncFeeder(pageDataSyncSources(page, service, retryFloorPlans));
        LiveCloudScreenService *screens = service ? new LiveCloudScreenService(*service) : nullptr;
        ViewerDataSyncDialog *dialog = ViewerDataSyncDialog::show(&page, feeder->inputs(screens));
        // Both go with the dialog.
        feeder->setParent(dialog);
        if (screens) {
            screens->setParent(dialog);
        }
    };
}

} // namespace korvane
