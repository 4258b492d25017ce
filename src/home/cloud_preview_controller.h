#pragma once

#include "cloud/library/viewer_cloud_project.h"
#include "cloud/library/viewer_folder_archive.h"
#include "cloud/viewer_cloud_account.h"
#include "home/cloud_preview_load_slots.h"
#include "home/cloud_project_preview.h"
#include "sync/cloud_library_state.h"

#include <QFuture>
#include <QHash>
#include <QObject>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

namespace korvane {

class CloudPreviewLoaders;
class KorvaneViewerPage;

// The previews of the cloud project cards, owned by the page's home library. Each card asks
// under its request key; a preview is shown only while its key is the card's current key. At
// most four loads hold a slot at once and the rest queue in order; a package missing for a
// preview is downloaded one at a time, without a slot; a failed key is not tried again for 60 s
// unless a visible refresh or a retry lifts it. Every step after a wait checks that the account
// and, before it changes anything, that the card's key are still the same, so a late result of
// another account, revision or archive state changes nothing. Nothing here throws.
class CloudPreviewController : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 kRetryDelayMs = 60'000;

    using Library = std::function<CloudLibraryFields()>;
    // The folder-archive snapshot the page remembers under an archive key, if any.
    using RememberedFolderArchive =
        std::function<std::optional<ViewerFolderArchiveSnapshot>(const QString &archiveKey)>;

    CloudPreviewController(KorvaneViewerPage &page, Library library,
        std::shared_ptr<CloudPreviewLoaders> loaders, QObject *parent = nullptr);
    ~CloudPreviewController() override;

    // Milliseconds since the epoch; the system clock unless a test gives its own.
    void setClock(std::function<qint64()> nowMs) { m_nowMs = std::move(nowMs); }
    void setRememberedFolderArchive(RememberedFolderArchive lookup)
    {
        m_rememberedFolderArchive = std::move(lookup);
    }

    // Loads every project's preview at once (each waits for its slot) and ends when all have
    // ended; nothing without the full cloud service.
    QFuture<void> prefetchCloudProjectPreviews(
        const QList<ViewerCloudProject> &projects, const ViewerCloudAccount &account);
    // Loads and settles one card's preview.
    QFuture<void> loadCloudProjectPreview(
        const ViewerCloudProject &project, const ViewerCloudAccount &account);
    // Lifts the back-off of the project's current key and loads it again; a preview already
    // stored for that key stays.
    QFuture<void> retryCloudProjectPreview(
        const ViewerCloudProject &project, const ViewerCloudAccount &account);

    // The stored preview of the project while its key is the project's current key.
    std::optional<CloudProjectPreview> cloudCardPreview(const ViewerCloudProject &project) const;
    bool isPreviewLoading(const QString &projectId) const
    {
        return m_loadingIds.contains(projectId);
    }

    QString cloudPreviewRequestKey(const ViewerCloudBackup &latest) const;
    bool cloudCardUsesProjection(const ViewerCloudProject &project) const;
    QSet<QString> cloudCardArchivedPhotoIds(const QString &projectId) const;
    QSet<QString> cloudCardArchivedFolderIds(const ViewerCloudBackup &latest) const;
    std::optional<ViewerCloudProject> currentCloudProject(const QString &projectId) const;
    bool cloudPreviewIsSettled(const QString &projectId, const QString &requestKey) const;

    // A visible refresh starts: every failed key may be tried at once.
    void forgetRetryTimes();
    // After a library was installed: previews whose key is no longer their project's current
    // key (or whose project is gone), and retry times of keys no listed project has, go.
    void prune();
    // The signed-in account changed: previews, loading marks and retry times are forgotten.
    void clearAccountState();

    // For tests: the stored previews, retry times and slots as they are now.
    const QHash<QString, CloudProjectPreview> &storedPreviews() const { return m_previews; }
    const QHash<QString, qint64> &retryTimes() const { return m_retryAfterMs; }
    const CloudPreviewLoadSlots &slots() const { return m_slots; }

Q_SIGNALS:
    // Something a card shows changed: a preview, or a loading mark.
    void changed();

private:
    struct Load;
    using LoadPointer = std::shared_ptr<Load>;
    using Outcome = std::optional<CloudProjectPreview>;

    bool isSameAccount(const Load &load) const;
    bool isCurrent(const Load &load) const;
    bool isLiveLibrary() const;
    bool isPhotoMoveRunning() const;
    QFuture<Outcome> askPreview(const Load &load, bool downloadIfMissing);
    QFuture<Outcome> loadUnfilteredCloudPreview(
        const ViewerCloudBackup &latest, const QString &requestKey);
    void slotAcquired(const LoadPointer &load);
    void firstAnswer(const LoadPointer &load, QFuture<Outcome> answer);
    void downloadPackage(const LoadPointer &load);
    void settle(const LoadPointer &load, const Outcome &preview);
    void fail(const LoadPointer &load);
    void finish(const LoadPointer &load, bool changedHere = false);

    KorvaneViewerPage &m_page;
    Library m_library;
    std::shared_ptr<CloudPreviewLoaders> m_loaders;
    std::function<qint64()> m_nowMs;
    RememberedFolderArchive m_rememberedFolderArchive;

    QHash<QString, CloudProjectPreview> m_previews; // by project id
    QSet<QString> m_loadingIds;
    QHash<QString, QString> m_loadingKeys; // project id -> the key being loaded
    QHash<QString, qint64> m_retryAfterMs; // request key -> not before, ms since the epoch
    CloudPreviewLoadSlots m_slots;
    // The end of the last load that joined the download chain; none before the first.
    std::optional<QFuture<void>> m_downloadChain;
};

} // namespace korvane
