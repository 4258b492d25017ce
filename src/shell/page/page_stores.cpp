/*
 * Gives the page's stores their default answers and lets PageStores take ownership of the stores
 * it is handed. The defaults do no work and ignore their arguments: each returns a future that has
 * already finished, so a caller never waits on one. Plain loads finish with an empty value, while
 * most writes finish with a StateFailure that names the store. An override replaces a default
 * method by method, and the callers handle both through the same future.
 */
#include "shell/page/page_stores.h"

#include "base/service_failures.h"
#include "editing/drafts/viewer_draft_store.h"
#include "shell/settings/viewer_settings_store.h"

#include <QFuture>

namespace korvane {

// Defined here rather than in the header, which gives each of these classes one home for its
// virtual destructor; deleting a store through its base pointer then runs the implementation's
// destructor.
PageRecentFilesStore::~PageRecentFilesStore() = default;
PageCardDatesStore::~PageCardDatesStore() = default;
PageProjectCoverStore::~PageProjectCoverStore() = default;
PageHomeSectionStore::~PageHomeSectionStore() = default;
PageTeamNotificationStore::~PageTeamNotificationStore() = default;

QFuture<QList<ViewerRecentFile>> PageRecentFilesStore::load()
{
    // An empty list is a normal result here, so a caller can't tell a missing library from a list
    // with no entries.
    return QtFuture::makeReadyFuture(QList<ViewerRecentFile>());
}

QFuture<QList<ViewerRecentFile>> PageRecentFilesStore::record(const ViewerRecentFileEntry &entry)
{
    Q_UNUSED(entry);
    // Succeeds with an empty list although nothing was written, unlike toggleFavorite, which
    // fails.
    return QtFuture::makeReadyFuture(QList<ViewerRecentFile>());
}

namespace {

// What a store that is not wired answers to a write.
template <typename T>
QFuture<T> nothingKept(const char16_t *store)
{
    // The failure travels inside the future: nothing is thrown at the call, but the caller meets
    // it on asking for the result. T must be named at each call, since no argument shows it; for
    // u"The card dates store" the message reads "The card dates store is not available."
    return QtFuture::makeExceptionalFuture<T>(std::make_exception_ptr(
        StateFailure(QString::fromUtf16(store) + QStringLiteral(" is not available."))));
}

} // namespace

QFuture<QList<ViewerRecentFile>> PageRecentFilesStore::toggleFavorite(const QString &path)
{
    Q_UNUSED(path);
    return nothingKept<QList<ViewerRecentFile>>(u"The recent files store");
}

QFuture<ViewerCardDateMap> PageCardDatesStore::observe(
    const QStringList &keys, const ViewerCardDateMap &known)
{
    Q_UNUSED(keys);
    Q_UNUSED(known);
    // Fails instead of giving an empty map, which would read as if the store held no dates.
    return nothingKept<ViewerCardDateMap>(u"The card dates store");
}

QFuture<std::optional<ViewerProjectCover>> PageProjectCoverStore::load(
    const QString &ownerId, const QString &projectId)
{
    Q_UNUSED(ownerId);
    Q_UNUSED(projectId);
    // An optional without a value, the same answer as for a project that has no stored cover.
    return QtFuture::makeReadyFuture(std::optional<ViewerProjectCover>());
}

QFuture<ViewerProjectCover> PageProjectCoverStore::save(const QString &ownerId,
    const QString &projectId, const QString &captureId, const QByteArray &jpegBytes,
    std::optional<Instant> savedAt)
{
    Q_UNUSED(ownerId);
    Q_UNUSED(projectId);
    Q_UNUSED(captureId);
    Q_UNUSED(jpegBytes);
    Q_UNUSED(savedAt);
    return nothingKept<ViewerProjectCover>(u"The project cover store");
}

QFuture<void> PageProjectCoverStore::remove(const QString &ownerId, const QString &projectId)
{
    Q_UNUSED(ownerId);
    Q_UNUSED(projectId);
    // A removal with nothing stored has already reached its goal, so it succeeds where save fails.
    return QtFuture::makeReadyFuture();
}

QFuture<ViewerHomeSectionPreferences> PageHomeSectionStore::load(
    const std::optional<QString> &accountId)
{
    Q_UNUSED(accountId);
    // Default-constructed preferences, whether or not an account is given.
    return QtFuture::makeReadyFuture(ViewerHomeSectionPreferences());
}

QFuture<void> PageHomeSectionStore::save(
    const std::optional<QString> &accountId, const ViewerHomeSectionPreferences &preferences)
{
    Q_UNUSED(accountId);
    Q_UNUSED(preferences);
    return nothingKept<void>(u"The home section store");
}

QFuture<ViewerTeamProjectNotifications> PageTeamNotificationStore::observe(
    const QString &accountId, const QList<ViewerTeamSharedProject> &projects)
{
    Q_UNUSED(accountId);
    Q_UNUSED(projects);
    return nothingKept<ViewerTeamProjectNotifications>(u"The team notification store");
}

QFuture<ViewerTeamProjectNotifications> PageTeamNotificationStore::acknowledge(
    const QString &accountId, const QList<ViewerTeamSharedProject> &projects)
{
    // A virtual call: a subclass that overrides only observe has acknowledge run that override,
    // and with neither overridden the failure of observe comes back.
    return observe(accountId, projects);
}

// The constructor and destructor stand here because the header only forward-declares the settings
// and draft stores, and a unique_ptr needs the complete type to delete what it owns.
PageStores::PageStores() = default;
PageStores::~PageStores() = default;

void PageStores::setSettingsStore(std::unique_ptr<ViewerSettingsStore> store)
{
    // As in the setters below, the former store is destroyed by the assignment, so a pointer got
    // earlier from the getter must not be used after it.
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
