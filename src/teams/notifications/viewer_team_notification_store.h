#pragma once

#include "base/json.h"
#include "base/mutation_queue.h"
#include "shell/page/page_stores.h"

#include <QHash>
#include <QString>

#include <memory>

namespace korvane {

class ViewerSecureKeyValueStore;

// Remembers per account which team-shared projects the user has seen in their current state,
// so that projects newly shared (new) and shared projects that changed since (updated) stand
// out. One protected document per account in a secure key-value store ("team-notifications"
// beside the recent files): per project key its fingerprint as last observed and as last
// acknowledged, and whether it was ever acknowledged. A project is keyed by owner and project,
// whatever team shares it.
//
// Operations run one at a time through the store's queue, off the UI thread; each loads the
// account's entries once per process (a document that does not read counts as none), and a
// failed write leaves the marks in memory for the rest of the process.
class ViewerTeamNotificationStore : public PageTeamNotificationStore
{
public:
    static constexpr qsizetype kMaxEntries = 10000;

    // Over a WindowsDpapiSecureKeyValueStore of `folder`.
    static std::unique_ptr<ViewerTeamNotificationStore> windows(const QString &folder);
    explicit ViewerTeamNotificationStore(std::unique_ptr<ViewerSecureKeyValueStore> store);
    ~ViewerTeamNotificationStore() override;

    QFuture<ViewerTeamProjectNotifications> observe(
        const QString &accountId, const QList<ViewerTeamSharedProject> &projects) override;
    QFuture<ViewerTeamProjectNotifications> acknowledge(
        const QString &accountId, const QList<ViewerTeamSharedProject> &projects) override;

    // "viewer.team-notifications.v1." and the SHA-256 of the account id.
    static QString accountKey(const QString &accountId);
    // The SHA-256 of "<owner id>/<project id>".
    static QString projectKey(const ViewerTeamSharedProject &project);
    // The SHA-256 of the revision id, "|", the revision's SHA-256, "|" and the archived photo
    // ids sorted by code units and joined with ",".
    static QString fingerprint(const ViewerTeamSharedProject &project);

private:
    // The account's entries as a JSON object: project key to {"revision", "read", "new"}, in
    // the order they were stored.
    Json &entriesOf(const QString &accountKey);
    void save(const QString &accountKey);
    ViewerTeamProjectNotifications snapshot(
        const Json &entries, const QList<ViewerTeamSharedProject> &projects) const;

    std::unique_ptr<ViewerSecureKeyValueStore> m_store;
    // Touched only by the queued work, one operation at a time.
    QHash<QString, Json> m_cache;
    // Last, so that its work ends before the members it reads go.
    MutationQueue m_queue;
};

} // namespace korvane
