#pragma once

#include "review/local/local_review_store.h"

#include <QString>

namespace korvane {

// The local review store on disk, safe against two windows and a killed process. In the root
// folder: the guest identity "guest-<id>.json" and one folder per project, named by the
// SHA-256 of actor id, line feed and project id, holding the document as immutable snapshots
// "<generation in 16 digits>-<32 hex>.json" (the newest two kept). A snapshot is written as
// ".pending", flushed to disk and renamed, so the newest complete one is always whole; a
// damaged newest snapshot is refused, never replaced by the older one, which lacks the latest
// change. Every operation runs its file work on a worker under the process's waiting line and
// the operating system's lock of ".identity.lock" (root) or ".store.lock" (project folder).
class ViewerFileLocalReviewStore : public LocalReviewStore
{
public:
    explicit ViewerFileLocalReviewStore(QString rootFolder);

    QFuture<QString> localActorId() override;
    QFuture<std::optional<LocalReviewDocument>> read(
        const QString &actorId, const QString &projectId) override;
    QFuture<void> compareAndSwap(const LocalReviewDocument &document, qint64 expectedGeneration,
        const QString &actorId, const QString &projectId) override;

    // The project folder's name: the SHA-256 of actor id, line feed and project id. Throws
    // ReviewException(invalidInput) when these cannot form a review scope.
    static QString projectFolderName(const QString &actorId, const QString &projectId);

private:
    QString m_root;
};

} // namespace korvane
