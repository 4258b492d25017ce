#pragma once

#include "base/instant.h"
#include "library/name_order/viewer_home_section_preferences.h"
#include "shell/page/page_project_cover.h"
#include "shell/page/viewer_recent_file.h"
#include "shell/settings/viewer_settings.h"
#include "teams/viewer_team_project_notifications.h"

#include <QFuture>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace korvane {

class ViewerDraftStore;
class ViewerSettingsStore;

// The local library's stores as the page sees them. The library implements them; the page
// makes one of each at its start and keeps them for its whole life. Each does nothing by
// default, so the page runs without the library; where a caller reads an answer, the default
// says that nothing was kept: a write fails with a StateFailure.

// The recent files; the folder of its file also holds the home sections, the team
// notifications and the card dates.
class PageRecentFilesStore
{
public:
    explicit PageRecentFilesStore(QString folder)
        : m_folder(std::move(folder))
    {
    }
    virtual ~PageRecentFilesStore();

    const QString &folder() const { return m_folder; }
    // At most 20, favourites first, then the newest; empty on any problem.
    virtual QFuture<QList<ViewerRecentFile>> load();
    // Puts the file at the top as opened now (keeping what `entry` leaves out from its earlier
    // entry), writes the list and gives it back. Without the library nothing is kept: the
    // list given back is empty.
    virtual QFuture<QList<ViewerRecentFile>> record(const ViewerRecentFileEntry &entry);
    // Flips the favourite mark of the entry with this path (letter case aside), writes the list
    // and gives it back. Without the library it fails: nothing was kept.
    virtual QFuture<QList<ViewerRecentFile>> toggleFavorite(const QString &path);

private:
    QString m_folder;
};

// Card key → the moment the card was first seen (or the project's creation time, when known).
using ViewerCardDateMap = QMap<QString, Instant>;

// First-seen dates of the home cards, in "card-dates-v1.json" beside the recent files.
class PageCardDatesStore
{
public:
    virtual ~PageCardDatesStore();
    // Stores each shown key's known date when it differs, or now when the key is new, and gives
    // every stored date. Without the library it fails: no date was kept.
    virtual QFuture<ViewerCardDateMap> observe(
        const QStringList &keys, const ViewerCardDateMap &known);
};

// The cover images of cloud projects, one per owner and project. Without the library nothing
// is stored: a load finds none, a save fails and a removal has nothing to remove.
class PageProjectCoverStore
{
public:
    virtual ~PageProjectCoverStore();
    // The stored cover, or none when there is none or it fails a check.
    virtual QFuture<std::optional<ViewerProjectCover>> load(
        const QString &ownerId, const QString &projectId);
    // Stores the JPEG made from `captureId` as the project's cover (saved now when `savedAt`
    // is none) and gives it back as stored.
    virtual QFuture<ViewerProjectCover> save(const QString &ownerId, const QString &projectId,
        const QString &captureId, const QByteArray &jpegBytes,
        std::optional<Instant> savedAt = std::nullopt);
    virtual QFuture<void> remove(const QString &ownerId, const QString &projectId);
};

// Which home sections are expanded and how each is sorted, per account (none: signed out).
class PageHomeSectionStore
{
public:
    virtual ~PageHomeSectionStore();
    // The account's preferences after the saves asked before; the defaults on any problem, and
    // without the library.
    virtual QFuture<ViewerHomeSectionPreferences> load(const std::optional<QString> &accountId);
    // Completes when this write has ended, or fails with its failure; without the library it
    // fails: nothing was kept.
    virtual QFuture<void> save(
        const std::optional<QString> &accountId, const ViewerHomeSectionPreferences &preferences);
};

// The seen state of shared-project news, per account. Without the team subsystem nothing is
// remembered: both operations fail with StateFailure.
class PageTeamNotificationStore
{
public:
    virtual ~PageTeamNotificationStore();

    // Merges the account's current shared projects into what it has seen and gives their news.
    virtual QFuture<ViewerTeamProjectNotifications> observe(
        const QString &accountId, const QList<ViewerTeamSharedProject> &projects);
    // Marks the projects seen as they were last observed and gives their news.
    virtual QFuture<ViewerTeamProjectNotifications> acknowledge(
        const QString &accountId, const QList<ViewerTeamSharedProject> &projects);
};

// The settings in force, the stores the page makes at its start and what it loaded from them.
// The draft store may be missing: without a local application-data folder the page runs
// without drafts.
class PageStores
{
public:
    PageStores();
    ~PageStores();

    const ViewerSettings &settings() const { return m_settings; }
    void setSettings(const ViewerSettings &settings)
    {
        m_settings = settings;
        ++m_settingsChanges;
    }
    // Rises with every change of the settings in force; the first load compares it before and
    // after its wait, so settings chosen meanwhile are not replaced by the older file.
    quint64 settingsChanges() const { return m_settingsChanges; }

    ViewerSettingsStore *settingsStore() const { return m_settingsStore.get(); }
    ViewerDraftStore *draftStore() const { return m_draftStore.get(); }
    PageRecentFilesStore *recentFilesStore() const { return m_recentFilesStore.get(); }
    PageCardDatesStore *cardDatesStore() const { return m_cardDatesStore.get(); }
    PageProjectCoverStore *projectCoverStore() const { return m_projectCoverStore.get(); }
    PageHomeSectionStore *homeSectionStore() const { return m_homeSectionStore.get(); }
    PageTeamNotificationStore *teamNotificationStore() const
    {
        return m_teamNotificationStore.get();
    }

    void setSettingsStore(std::unique_ptr<ViewerSettingsStore> store);
    void setDraftStore(std::unique_ptr<ViewerDraftStore> store);
    void setRecentFilesStore(std::unique_ptr<PageRecentFilesStore> store);
    void setCardDatesStore(std::unique_ptr<PageCardDatesStore> store);
    void setProjectCoverStore(std::unique_ptr<PageProjectCoverStore> store);
    void setHomeSectionStore(std::unique_ptr<PageHomeSectionStore> store);
    void setTeamNotificationStore(std::unique_ptr<PageTeamNotificationStore> store);

    // The recent files as last loaded, for the home screen.
    const QList<ViewerRecentFile> &recentFiles() const { return m_recentFiles; }
    void setRecentFiles(const QList<ViewerRecentFile> &files) { m_recentFiles = files; }

private:
    ViewerSettings m_settings;
    quint64 m_settingsChanges = 0;
    std::unique_ptr<ViewerSettingsStore> m_settingsStore;
    std::unique_ptr<ViewerDraftStore> m_draftStore;
    std::unique_ptr<PageRecentFilesStore> m_recentFilesStore;
    std::unique_ptr<PageCardDatesStore> m_cardDatesStore;
    std::unique_ptr<PageProjectCoverStore> m_projectCoverStore;
    std::unique_ptr<PageHomeSectionStore> m_homeSectionStore;
    std::unique_ptr<PageTeamNotificationStore> m_teamNotificationStore;
    QList<ViewerRecentFile> m_recentFiles;
};

} // namespace korvane
