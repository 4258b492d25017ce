#include "shell/page/page_stores.h"

#include "editing/drafts/viewer_draft_store.h"
#include "shell/settings/viewer_settings_store.h"

#include <QFuture>

namespace korvane {

PageRecentFilesStore::~PageRecentFilesStore() = default;
PageCardDatesStore::~PageCardDatesStore() = default;
PageProjectCoverStore::~PageProjectCoverStore() = default;
PageHomeSectionStore::~PageHomeSectionStore() = default;
PageTeamNotificationStore::~PageTeamNotificationStore() = default;

QFuture<QList<ViewerRecentFile>> PageRecentFilesStore::load()
{
    return QtFuture::makeReadyFuture(QList<ViewerRecentFile>());
}

QFuture<QList<ViewerRecentFile>> PageRecentFilesStore::record(const ViewerRecentFileEntry &entry)
{
    Q_UNUSED(entry);
    return QtFuture::makeReadyFuture(QList<ViewerRecentFile>());
}

PageStores::PageStores() = default;
PageStores::~PageStores() = default;

void PageStores::setSettingsStore(std::unique_ptr<ViewerSettingsStore> store)
{
    m_settingsStore = std::move(store);
}

void PageStores::setDraftStore(std::unique_ptr<ViewerDraftStore> store)
{
    m_draftStore = std::move(store);
}

void PageStores::setRecentFilesStore(std::unique_ptr<PageRecentFilesStore> store)
{
    m_recentFilesStore = std::move(store);
}

void PageStores::setCardDatesStore(std::unique_ptr<PageCardDatesStore> store)
{
    m_cardDatesStore = std::move(store);
}

void PageStores::setProjectCoverStore(std::unique_ptr<PageProjectCoverStore> store)
{
    m_projectCoverStore = std::move(store);
}

void PageStores::setHomeSectionStore(std::unique_ptr<PageHomeSectionStore> store)
{
    m_homeSectionStore = std::move(store);
}

void PageStores::setTeamNotificationStore(std::unique_ptr<PageTeamNotificationStore> store)
{
    m_teamNotificationStore = std::move(store);
}

} // namespace korvane
