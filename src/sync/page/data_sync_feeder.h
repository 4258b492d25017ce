#pragma once

#include "cloud/library/viewer_cloud_project.h"
#include "cloud/screens/viewer_data_sync_texts.h"
#include "cloud/viewer_cloud_service_handle.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

namespace korvane {

class KorvaneViewerPage;
class ViewerCloudScreenService;
struct PageServices;
struct PageTab;
struct ViewerDataSyncInputs;

// What the data and sync dialog's values are read from and its actions start: the page's tabs
// and account, the cloud synchronisation's library, realtime watch, linked-structure texts,
// publishing and refreshes.
class DataSyncSources
{
public:
    virtual ~DataSyncSources();

    // In tab order; the active one, or none.
    virtual QList<std::shared_ptr<PageTab>> tabs() const = 0;
    virtual std::shared_ptr<PageTab> activeTab() const = 0;
    virtual std::optional<QString> accountId() const = 0;
    virtual bool hasCloudService() const = 0;
    virtual bool isRealtimeConnected() const = 0;
    virtual int cloudRefreshSeconds() const = 0;
    // The owner's listed projects.
    virtual QList<ViewerCloudProject> activeProjects() const = 0;
    virtual QList<ViewerCloudProject> archivedProjects() const = 0;
    // The linked structure's texts by "owner/project".
    virtual std::optional<QString> structureFailure(const QString &key) const = 0;
    virtual std::optional<QString> pendingAcknowledgement(const QString &key) const = 0;
    // The tab whose automatic publish runs now.
    virtual const PageTab *tabBeingPublished() const = 0;

    virtual QFuture<void> retryFailedFloorPlanDownloads(
        const QString &ownerId, const QString &projectId) = 0;
    // Visible refreshes.
    virtual QFuture<void> refreshCloudProjects() = 0;
    virtual QFuture<void> refreshTeamProjects() = 0;
    virtual QFuture<void> refreshLinkedStructure() = 0;
    virtual QFuture<void> publish(const std::shared_ptr<PageTab> &tab) = 0;
    // The project lifecycle changed (trash, restore): the next load asks for the whole catalog.
    virtual void forgetVerifiedCatalog() = 0;
};

// The data and sync dialog's inputs from the page's cloud synchronisation: one save status per
// tab with a package (its failure and acknowledgement lines, waiting, publishing, other owner,
// restored copies, last confirmation), the sync description, the project names and the ids
// that wait for the cloud, the refresh after a lifecycle change, and "Sinhroniziraj zdaj":
// the floor plans retried, projects, teams and structure refreshed, then every pending tab
// published one after another. Failures pass on to the dialog unchanged.
class DataSyncFeeder : public QObject
{
public:
    static inline const QString kSignedOutDescription =
        QStringLiteral("Lokalne datoteke lahko uporabljaš brez prijave.");
    static inline const QString kRealtimeDescription = QStringLiteral(
        "Spremembe drugih naprav se zaznajo sproti; varnostno preverjanje poteka vsako minuto.");

    explicit DataSyncFeeder(std::unique_ptr<DataSyncSources> sources, QObject *parent = nullptr);
    ~DataSyncFeeder() override;

    QList<ViewerProjectSaveStatus> statuses() const;
    QString syncDescription() const;
    QHash<QString, QString> projectNames() const;
    QSet<QString> pendingProjectIds() const;
    QFuture<void> refresh();
    QFuture<void> syncNow();

    // The dialog's inputs over this feeder (which must outlive the dialog).
    ViewerDataSyncInputs inputs(ViewerCloudScreenService *cloudService);

private:
    ViewerProjectSaveStatus statusOf(const PageTab &tab) const;
    std::optional<QString> messageKey(const PageTab &tab) const;
    void publishFrom(QList<std::shared_ptr<PageTab>> tabs, std::shared_ptr<QPromise<void>> promise);

    std::unique_ptr<DataSyncSources> m_sources;
};

// Fetches again the floor plans of a project whose download failed.
using DataSyncFloorPlanRetry = std::function<QFuture<void>(
    ViewerCloudService &service, const QString &ownerId, const QString &projectId)>;

// The program's sources: the page, its cloud synchronisation and `cloud` (none: signed out).
std::unique_ptr<DataSyncSources> pageDataSyncSources(
    KorvaneViewerPage &page, ViewerCloudService *cloud, DataSyncFloorPlanRetry retryFloorPlans);

// Gives the page the data and sync dialog fed from its cloud synchronisation over `cloud`;
// without `retryFloorPlans` no floor plans are fetched again.
void useViewerDataSyncFeeder(
    PageServices &services, ViewerCloudServiceHandle cloud, DataSyncFloorPlanRetry retryFloorPlans);

} // namespace korvane
