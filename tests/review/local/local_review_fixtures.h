/*
 * Builds small, repeatable review data and offers a store that lives in memory. The helpers build
 * on each other, from a hash through scope, context and comment to a whole document, and use fixed
 * times and ids, so equal arguments give equal data. One-character arguments stand for pins: a
 * different character gives a scope or photo that no longer matches. The store keeps a single
 * document and lets a test delay reads or fail a write.
 */
#pragma once

#include "base/shared_future.h"
#include "review/local/local_review_document.h"
#include "review/local/local_review_store.h"
#include "review/review_failure.h"

#include <QFuture>

#include <functional>

namespace korvane::testing {

inline const QString kLocalGuest = QStringLiteral("0b9e2c1a-3d4f-4a5b-8c6d-7e8f9a0b1c2d");
inline const QString kLocalProject = QStringLiteral("project-1");

inline QString localSha(char digit)
{
    // A SHA-256 in hex has 64 digits, so one character is enough to make a well-formed and
    // recognisable hash.
    return QString(64, QLatin1Char(digit));
}

inline ReviewScope localScope(char revision = 'a', const QString &owner = kLocalGuest)
{
    return ReviewScope(owner, kLocalProject, localSha(revision));
}

inline ReviewCaptureContext localContext(const QString &captureId, char photo = '1')
{
    return ReviewCaptureContext(captureId, { QStringLiteral("layer-a") }, localSha(photo));
}

// A comment of the guest on capture-1's layer-a whose body is `body`.
inline ReviewComment localComment(int index, const QString &body, char photo = '1')
{
    // The index moves the time by that many milliseconds and also fills the last 12 digits of the
    // id: index 1 ends in 000000000001. Different indices therefore give different ids.
    const Instant time = Instant::fromMilliseconds(1735689600000 + index, true);
    return ReviewComment(
        { .id = QStringLiteral("00000000-0000-4000-8000-%1").arg(index, 12, 10, QLatin1Char('0')),
            .scope = localScope(),
            .captureId = QStringLiteral("capture-1"),
            .sourceSha256 = localSha(photo),
            .layerId = QStringLiteral("layer-a"),
            .body = body,
            .authorId = kLocalGuest,
            .authorName = QStringLiteral("Lokalni uporabnik"),
            .createdAt = time,
            .updatedAt = time });
}

// Generation `generation` of the guest's document with `comments` comments whose bodies of
// `bodyLength` characters all name the generation, so that a reader can tell a whole one.
inline LocalReviewDocument localDocument(
    qint64 generation, int comments = 0, int bodyLength = 16, const QString &actor = kLocalGuest)
{
    LocalReviewDocumentFields fields;
    fields.generation = generation;
    fields.localActorId = actor;
    fields.guestName = QStringLiteral("Lokalni uporabnik");
    fields.scope = localScope('a', actor);
    fields.contexts = { localContext(QStringLiteral("capture-1")) };
    // Generation 3 with the default length gives "3" and fifteen 'g'. leftJustified does not cut
    // here, so a length below the number of digits still keeps the whole number.
    const QString body = QString::number(generation).leftJustified(bodyLength, u'g');
    for (int i = 0; i < comments; ++i) {
        // localComment() writes kLocalGuest as owner and author, so both are replaced to suit
        // another actor; the document's reader refuses a comment by someone else.
        ReviewCommentFields comment = localComment(i, body).fields();
        comment.scope = fields.scope;
        comment.authorId = actor;
        fields.comments.append(ReviewComment(std::move(comment)));
    }
    return LocalReviewDocument(std::move(fields));
}

// True when every comment of `document` was written for its generation.
inline bool isWholeLocalDocument(const LocalReviewDocument &document, int comments, int bodyLength,
    const QString &actor = kLocalGuest)
{
    // The expected document is rebuilt from the generation found, so a body left from another
    // generation or a missing comment makes the two differ.
    return document.toJson()
        == localDocument(document.generation(), comments, bodyLength, actor).toJson();
}

// A store in memory whose reads a test may hold back until it releases them.
class MemoryLocalReviewStore : public LocalReviewStore
{
public:
    // Empty until the first write. A test may also set it directly, which skips the generation
    // check and does not count in `writes`.
    std::optional<LocalReviewDocument> stored;
    int writes = 0;
    bool holdReads = false;
    // Makes the next write fail with this failure.
    std::function<void()> failNextWrite;

    QFuture<QString> localActorId() override
    {
        SharedPromise<QString> promise;
        promise.resolve(kLocalGuest);
        return promise.future();
    }

    QFuture<std::optional<LocalReviewDocument>> read(const QString &, const QString &) override
    {
        SharedPromise<std::optional<LocalReviewDocument>> promise;
        // Reads `stored` when it runs and not when read() was called, so a held read sees the
        // document as it is at release. The copied promise shares its state with the one whose
        // future is returned.
        auto answer = [this, promise] { promise.resolve(stored); };
        if (holdReads) {
            m_held.append(answer);
        } else {
            answer();
        }
        return promise.future();
    }

    QFuture<void> compareAndSwap(const LocalReviewDocument &document, qint64 expected,
        const QString &, const QString &) override
    {
        SharedPromise<void> promise;
        try {
            if (failNextWrite) {
                // The hook is emptied before it runs, so it affects one write only. If it throws,
                // `stored` and `writes` stay as they were.
                std::exchange(failNextWrite, nullptr)();
            }
            // An empty store counts as generation 0, so the first write must expect 0.
            if ((stored ? stored->generation() : 0) != expected) {
                throw ReviewException(ReviewFailure::conflict);
            }
            stored = document;
            ++writes;
            promise.resolve();
        } catch (...) {
            promise.fail(std::current_exception());
        }
        return promise.future();
    }

    void releaseReads()
    {
        // Cleared before the answers run, so a read that an answer sets off is answered at once
        // and does not join the queue again.
        holdReads = false;
        for (const auto &answer : std::exchange(m_held, {})) {
            answer();
        }
    }

private:
    QList<std::function<void()>> m_held;
};

} // namespace korvane::testing
