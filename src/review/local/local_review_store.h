#pragma once

#include "review/local/local_review_document.h"

#include <QFuture>
#include <QString>

#include <optional>

namespace korvane {

// Where the local review gateway keeps its documents: one guest identity and, per project, a
// document replaced only by compare-and-swap on its generation. Futures fail with
// ReviewException, or with the file system's error where the store says so.
class LocalReviewStore
{
public:
    virtual ~LocalReviewStore();

    // The guest's actor id, created on first use.
    virtual QFuture<QString> localActorId() = 0;
    // The newest document of the project, none before the first.
    virtual QFuture<std::optional<LocalReviewDocument>> read(
        const QString &actorId, const QString &projectId) = 0;
    // Stores `document` when the stored generation (0 for none) is `expectedGeneration`;
    // conflict otherwise.
    virtual QFuture<void> compareAndSwap(const LocalReviewDocument &document,
        qint64 expectedGeneration, const QString &actorId, const QString &projectId) = 0;
};

} // namespace korvane
