/*
 * Turns each review operation into a read of the project's stored document, a decision on it and,
 * where something changes, a write of its next generation. Every public operation goes through
 * run(): its first lambda checks the arguments before the read, and the lambda that returns
 * decides once the document is there. start() pins the page's binding and the epoch, and check()
 * compares both again around the store calls. A scope must have been registered with
 * registerReviewContext() before rows can be added or changed. Failures of all kinds reach the
 * caller through the returned future.
 */
#include "review/local/local_review_gateway.h"

#include "base/shared_future.h"
#include "review/local/local_review_store.h"
#include "review/review_validation.h"

#include <QDateTime>

#include <limits>

namespace korvane {

namespace V = ReviewValidation;
using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype kMaxBodyLength = 4000;
constexpr qsizetype kMaxNoteLength = 2000;
// The highest version a row can reach. Changes refuse a row that already has it, because adding
// one would overflow the signed integer.
constexpr qint64 kLastVersion = std::numeric_limits<qint64>::max();

[[noreturn]] void refuse(ReviewFailure failure)
{
    throw ReviewException(failure);
}

void require(bool condition, ReviewFailure failure)
{
    if (!condition) {
        refuse(failure);
    }
}

// Leaves out version, status and update time, which a withdrawal changes. That is how
// withdrawComment() still recognises a comment it has already withdrawn. Body and presentation are
// compared, so a caller's copy with other text than the stored row does not pass as the same
// comment.
bool sameComment(const ReviewComment &a, const ReviewComment &b)
{
    return a.id() == b.id() && a.scope() == b.scope() && a.captureId() == b.captureId()
        && a.sourceSha256() == b.sourceSha256() && a.layerId() == b.layerId()
        && a.body() == b.body() && a.presentation() == b.presentation()
        && a.authorId() == b.authorId() && a.createdAt() == b.createdAt();
}

// Leaves out version, status, resolution and update time, so a request still matches after its
// withdrawal. Geometry is compared, so a copy taken before the line was moved no longer matches.
bool sameRequest(const MissingMeasurementRequest &a, const MissingMeasurementRequest &b)
{
    return a.id() == b.id() && a.scope() == b.scope() && a.captureId() == b.captureId()
        && a.sourceSha256() == b.sourceSha256() && a.layerId() == b.layerId()
        && a.geometry() == b.geometry() && a.note() == b.note() && a.authorId() == b.authorId()
        && a.createdAt() == b.createdAt();
}

// Gives -1 when no row has the id. Callers use the index twice: to read the stored row, and to
// replace the row at the same place in the next document, so the order of the rows must not change
// in between.
template <typename Row>
qsizetype indexOfRow(const QList<Row> &rows, const QString &id)
{
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows[i].id() == id) {
            return i;
        }
    }
    return -1;
}

// For new rows: the caller's whole context must match the one the binding holds under that capture
// id, and the layer must be among those the held context allows. The allowed layers come from the
// binding's copy, not from the caller's.
void requireContext(
    const LocalReviewBinding &binding, const ReviewCaptureContext &context, const QString &layer)
{
    const ReviewCaptureContext *held = binding.contextFor(context.captureId());
    require(held && held->matches(context) && held->allowedLayerIds().contains(layer),
        ReviewFailure::contextPinMismatch);
}

// The answer to a registration: every registered context but no comments or requests, even when
// the document holds some. loadReview() is the way to get the rows.
ReviewSnapshot contextsOnly(const LocalReviewDocument &document)
{
    ReviewSnapshotFields fields;
    fields.scope = document.scope();
    fields.actorId = document.localActorId();
    fields.canResolve = true;
    fields.contexts = document.contexts();
    return ReviewSnapshot(std::move(fields));
}

} // namespace

// The actor id and guest name are validated here once, so later comparisons use the validated
// forms. An empty binding source is accepted, but then each operation fails with conflict. The
// store must not be null, since reads and writes use it without asking.
LocalReviewGateway::LocalReviewGateway(BindingSource bindings, const QString &localActorId,
    std::shared_ptr<LocalReviewStore> store, Clock clock, QObject *parent)
    : QObject(parent)
    , m_bindings(std::move(bindings))
    , m_actorId(V::uuid(localActorId))
    , m_guestName(V::text(guestName(), LocalReviewDocument::kMaxGuestNameLength))
    , m_store(std::move(store))
    , m_clock(std::move(clock))
{
}

LocalReviewGateway::~LocalReviewGateway()
{
    // Runs while the members still exist, so listeners to the account signal can be told before
    // the event object goes away. After an earlier dispose() this does nothing.
    dispose();
}

// Registration compares this name with the one in the stored document, so changing the text makes
// the next registration write a new generation.
QString LocalReviewGateway::guestName()
{
    return u"Lokalni uporabnik"_s;
}

std::optional<QString> LocalReviewGateway::currentAccountId() const
{
    return m_disposed ? std::nullopt : std::optional<QString>(m_actorId);
}

void LocalReviewGateway::dispose()
{
    if (m_disposed) {
        return;
    }
    // Set before the signal, so a listener that asks for the current account during it already
    // gets none. Operations waiting on the store fail at their next check() with accountChanged.
    m_disposed = true;
    ++m_epoch;
    Q_EMIT m_events.accountIdChanged(std::nullopt);
}

// The order of the checks decides which failure the caller sees: a disposed gateway first, then a
// scope of another owner or of a team, and last a page that has no binding or shows another scope.
// The binding is copied into the result, so later checks compare with the page as it was at the
// start.
LocalReviewGateway::Started LocalReviewGateway::start(const ReviewScope &scope) const
{
    require(!m_disposed, ReviewFailure::accountChanged);
    require(scope.ownerId() == m_actorId && !scope.teamId(), ReviewFailure::permissionDenied);
    const std::optional<LocalReviewBinding> binding = m_bindings ? m_bindings() : std::nullopt;
    require(binding && binding->scope() == scope && binding->scope().ownerId() == m_actorId,
        ReviewFailure::conflict);
    return { *binding, m_epoch };
}

// Asks the page afresh instead of trusting the copy in `started`, because the page may have opened
// another package during the wait.
void LocalReviewGateway::check(const Started &started) const
{
    require(!m_disposed && m_epoch == started.epoch, ReviewFailure::accountChanged);
    const std::optional<LocalReviewBinding> binding = m_bindings ? m_bindings() : std::nullopt;
    require(binding && binding->matches(started.binding), ReviewFailure::conflict);
}

QFuture<std::optional<LocalReviewDocument>> LocalReviewGateway::readDocument(const Started &started)
{
    QFuture<std::optional<LocalReviewDocument>> read =
        m_store->read(m_actorId, started.binding.scope().projectId());
    // In each branch below check() comes before the outcome is reported. If the page has moved on,
    // the caller therefore gets conflict or accountChanged, not a store failure that concerns a
    // package no longer shown.
    return continueOn(
        this, read, [this, started](QFuture<std::optional<LocalReviewDocument>> done) {
            std::optional<LocalReviewDocument> document;
            try {
                document = done.result();
            } catch (const ReviewException &failure) {
                check(started);
                refuse(failure.kind());
            } catch (...) {
                check(started);
                // An exception that is not a ReviewException carries no failure kind, so it
                // becomes unavailable. Nothing has been written at this point.
                refuse(ReviewFailure::unavailable);
            }
            check(started);
            // No document is a valid result, left for the caller to judge. Of the scope, only
            // owner, team and project are compared here. A document that passes but whose scope is
            // not equal to the binding's is refused by registered(), while registerReviewContext()
            // can still read it and replace its scope.
            require(!document
                    || (document->localActorId() == m_actorId
                        && document->scope().ownerId() == m_actorId && !document->scope().teamId()
                        && document->scope().projectId() == started.binding.scope().projectId()),
                ReviewFailure::invalidData);
            return document;
        });
}

QFuture<void> LocalReviewGateway::writeDocument(
    const Started &started, qint64 expected, const LocalReviewDocument &document)
{
    check(started);
    // A document may only follow directly on the generation it was made from. With generation 7
    // stored, expected is 7 and the document must carry 8; the first document carries 1 with an
    // expected 0.
    require(document.generation() == expected + 1 && document.localActorId() == m_actorId
            && document.scope() == started.binding.scope(),
        ReviewFailure::invalidData);
    QFuture<void> written =
        m_store->compareAndSwap(document, expected, m_actorId, started.binding.scope().projectId());
    return continueOn(this, written, [this, started](QFuture<void> done) {
        try {
            done.waitForFinished(); // finished already; rethrows the store's failure
        } catch (const ReviewException &failure) {
            check(started);
            // After a failed write with one of these kinds the new document may or may not be
            // stored, so the caller is told uncertain. Definite refusals such as conflict keep
            // their kind. Repeating an add or a withdrawal is then possible, because those
            // operations recognise their own earlier result.
            const bool unsure = failure.kind() == ReviewFailure::unavailable
                || failure.kind() == ReviewFailure::uncertain;
            refuse(unsure ? ReviewFailure::uncertain : failure.kind());
        } catch (...) {
            check(started);
            refuse(ReviewFailure::uncertain);
        }
        // The document is already stored here. If the page moved on during the write, the caller
        // gets a failure although the change was kept.
        check(started);
    });
}

// Returns a reference into the optional passed in, so the caller must keep that optional alive
// while using it. A missing document gives contextNotRegistered, which asks for a registration;
// one with another scope or other contexts than the page gives conflict.
const LocalReviewDocument &LocalReviewGateway::registered(
    const std::optional<LocalReviewDocument> &document, const Started &started) const
{
    require(document.has_value(), ReviewFailure::contextNotRegistered);
    require(document->scope() == started.binding.scope()
            && LocalReviewBinding(document->scope(), document->contexts()).matches(started.binding),
        ReviewFailure::conflict);
    return *document;
}

// For rows the caller already holds. The row's scope need only belong to the same project, not
// equal the current scope, so rows written under an earlier scope of the project can still be
// changed. Capture, source hash and layer must still agree with the binding.
void LocalReviewGateway::checkRow(const ReviewScope &rowScope, const QString &captureId,
    const QString &sha, const QString &layerId, const Started &started) const
{
    require(rowScope.ownerId() == m_actorId && !rowScope.teamId()
            && rowScope.sameProject(started.binding.scope()),
        ReviewFailure::permissionDenied);
    const ReviewCaptureContext *context = started.binding.contextFor(captureId);
    require(
        context && context->sourceSha256() == sha && context->allowedLayerIds().contains(layerId),
        ReviewFailure::contextPinMismatch);
}

// Answers a change with just the touched rows and the context of their capture, so the caller must
// merge it into what it shows and not take it for the whole review. The document passed is the
// next one after a change, or the stored one when nothing was written.
ReviewSnapshot LocalReviewGateway::acknowledge(const LocalReviewDocument &document,
    const QString &captureId, const QList<ReviewComment> &comments,
    const QList<MissingMeasurementRequest> &requests) const
{
    ReviewSnapshotFields fields;
    fields.scope = document.scope();
    fields.actorId = m_actorId;
    fields.canResolve = true;
    if (const ReviewCaptureContext *context = document.contextFor(captureId)) {
        fields.contexts.append(*context);
    }
    fields.comments = comments;
    fields.requests = requests;
    return ReviewSnapshot(std::move(fields));
}

// Keeps a row's update time from running backwards when the clock is set back. If the row was last
// updated at 12:00:05 and the clock says 12:00:03, the result is 12:00:05. An equal or later clock
// time is used as it is. A clock year outside 1970 to 9999 is refused even when `notBefore` is
// given.
Instant LocalReviewGateway::now(const std::optional<Instant> &notBefore) const
{
    const Instant time = (m_clock ? m_clock() : Instant::now()).toUtc();
    const int year = time.toDateTime().toUTC().date().year();
    require(year >= 1970 && year <= 9999, ReviewFailure::invalidInput);
    if (notBefore && time.microsecondsSinceEpoch < notBefore->microsecondsSinceEpoch) {
        return notBefore->toUtc();
    }
    return time;
}

// Neither start() nor `begin` throws through to the caller: both run before this returns, and
// their exceptions become a failed future. The decision runs later, after the read, so it must own
// copies of all it needs from the arguments.
QFuture<ReviewSnapshot> LocalReviewGateway::run(
    const ReviewScope &scope, const std::function<Decide(const Started &)> &begin)
{
    try {
        const Started started = start(scope);
        Decide decide = begin(started);
        // The two continuations below capture copies of this promise, so whichever of them ends
        // the operation settles the future returned here.
        SharedPromise<ReviewSnapshot> promise;
        whenFinished(this, readDocument(started),
            [this, started, decide = std::move(decide), promise](
                QFuture<std::optional<LocalReviewDocument>> done) {
                try {
                    Decision decision = decide(started, done.result());
                    // Without a document to write the answer is final. This is the way out for
                    // loads and for repeated operations that find their result already stored.
                    if (!decision.write) {
                        promise.resolve(decision.answer);
                        return;
                    }
                    whenFinished(this,
                        writeDocument(started, decision.expectedGeneration, *decision.write),
                        [promise, answer = decision.answer](QFuture<void> written) {
                            // The answer was prepared before the write but is released only once
                            // the store has confirmed it, so the caller never sees a change
                            // acknowledged that the store refused.
                            try {
                                written.waitForFinished();
                                promise.resolve(answer);
                            } catch (...) {
                                promise.fail(std::current_exception());
                            }
                        });
                } catch (...) {
                    promise.fail(std::current_exception());
                }
            });
        return promise.future();
    } catch (...) {
        return failedFuture<ReviewSnapshot>(std::current_exception());
    }
}

QFuture<ReviewSnapshot> LocalReviewGateway::loadReview(
    const ReviewScope &scope, const std::optional<QString> &captureId)
{
    return run(scope, [this, captureId](const Started &started) -> Decide {
        std::optional<QString> capture;
        if (captureId) {
            try {
                // A malformed capture id is reported like an unknown one, as contextPinMismatch,
                // instead of with the kind the validation throws.
                capture = V::token(*captureId, V::kMaxCaptureIdLength);
            } catch (const ReviewException &) {
                refuse(ReviewFailure::contextPinMismatch);
            }
            require(started.binding.contextFor(*capture), ReviewFailure::contextPinMismatch);
        }
        return [this, capture](const Started &started,
                   const std::optional<LocalReviewDocument> &stored) -> Decision {
            // A project with no document is not a failure when loading: the snapshot is empty and
            // says that its context is not registered. Operations on rows answer the same state
            // with contextNotRegistered.
            if (!stored) {
                ReviewSnapshotFields fields;
                fields.scope = started.binding.scope();
                fields.actorId = m_actorId;
                fields.canResolve = true;
                fields.contextRegistered = false;
                return { ReviewSnapshot(std::move(fields)), std::nullopt };
            }
            return { registered(stored, started).toCurrentSnapshot(capture), std::nullopt };
        };
    });
}

QFuture<ReviewSnapshot> LocalReviewGateway::registerReviewContext(
    const ReviewScope &scope, const QList<ReviewCaptureContext> &contexts)
{
    return run(scope, [this, scope, contexts](const Started &started) -> Decide {
        const LocalReviewBinding binding(scope, contexts);
        // The caller must register exactly what the page shows now. A list of contexts from an
        // earlier package is refused before anything is read.
        require(binding.matches(started.binding), ReviewFailure::contextPinMismatch);
        return [this, binding](
                   const Started &, const std::optional<LocalReviewDocument> &stored) -> Decision {
            // Registering the same contexts again writes nothing, so repeated registrations before
            // loads do not raise the generation and do not make overlapping writes fail.
            if (stored && stored->scope() == binding.scope() && stored->guestName() == m_guestName
                && LocalReviewBinding(stored->scope(), stored->contexts()).matches(binding)) {
                return { contextsOnly(*stored), std::nullopt };
            }
            std::optional<LocalReviewDocument> next;
            if (stored) {
                // Only scope, contexts and guest name are edited; comments and requests are left
                // alone. This is where a document from another set of contexts is brought in line
                // with the page, after which registered() accepts it.
                next = stored->next([&](LocalReviewDocumentFields &fields) {
                    fields.scope = binding.scope();
                    fields.contexts = binding.contexts();
                    fields.guestName = m_guestName;
                });
            } else {
                LocalReviewDocumentFields fields;
                fields.generation = 1;
                fields.localActorId = m_actorId;
                fields.guestName = m_guestName;
                fields.scope = binding.scope();
                fields.contexts = binding.contexts();
                next = LocalReviewDocument(std::move(fields));
            }
            // The expected generation is 0 when there was no document, which fits the generation 1
            // set above. If another write creates the document first, the compare-and-swap refuses
            // this one.
            return { contextsOnly(*next), next, stored ? stored->generation() : 0 };
        };
    });
}

QFuture<ReviewSnapshot> LocalReviewGateway::addComment(const ReviewScope &scope,
    const QString &body, const ReviewCaptureContext &context, const QString &commentId,
    const QString &layerId)
{
    return addPresentedOrPlainComment(scope, body, context, commentId, layerId, std::nullopt);
}

QFuture<ReviewSnapshot> LocalReviewGateway::addPresentedComment(const ReviewScope &scope,
    const QString &body, const ReviewCaptureContext &context, const QString &commentId,
    const QString &layerId, const ReviewCommentPresentation &presentation)
{
    return addPresentedOrPlainComment(scope, body, context, commentId, layerId, presentation);
}

// Both lambdas capture by value, so the arguments, which come in as references, are still there
// when the read has finished. The validated id, layer and text are captured too, and the decision
// uses these instead of the raw input.
QFuture<ReviewSnapshot> LocalReviewGateway::addPresentedOrPlainComment(const ReviewScope &scope,
    const QString &body, const ReviewCaptureContext &context, const QString &commentId,
    const QString &layerId, const std::optional<ReviewCommentPresentation> &presentation)
{
    return run(scope, [=, this](const Started &started) -> Decide {
        const QString id = V::uuid(commentId);
        const QString layer = V::token(layerId, V::kMaxLayerIdLength);
        const QString text = V::text(body, kMaxBodyLength);
        requireContext(started.binding, context, layer);
        return [=, this](const Started &started,
                   const std::optional<LocalReviewDocument> &stored) -> Decision {
            const LocalReviewDocument &document = registered(stored, started);
            const qsizetype index = indexOfRow(document.comments(), id);
            // An id already stored means a repeated call, for example after an uncertain write.
            // With the same content the stored comment is acknowledged and nothing is written;
            // with other content, or after the comment was edited, it is a conflict.
            if (index >= 0) {
                const ReviewComment &held = document.comments()[index];
                require(held.captureId() == context.captureId()
                        && held.sourceSha256() == context.sourceSha256() && held.layerId() == layer
                        && held.body() == text && held.presentation() == presentation,
                    ReviewFailure::conflict);
                return { acknowledge(document, held.captureId(), { held }, {}), std::nullopt };
            }
            // Comes after the check for a repeated call, so repeating the add that filled the last
            // place still succeeds. Withdrawing marks a comment but does not take it out, so
            // withdrawn ones count towards the limit.
            require(document.comments().size() < LocalReviewDocument::kMaxRows,
                ReviewFailure::rateLimited);
            const Instant time = now();
            const ReviewComment comment({ .id = id,
                .scope = scope,
                .captureId = context.captureId(),
                .sourceSha256 = context.sourceSha256(),
                .layerId = layer,
                .body = text,
                .presentation = presentation,
                .authorId = m_actorId,
                .authorName = m_guestName,
                .createdAt = time,
                .updatedAt = time });
            const LocalReviewDocument next = document.next(
                [&](LocalReviewDocumentFields &fields) { fields.comments.append(comment); });
            return { acknowledge(next, comment.captureId(), { comment }, {}), next,
                document.generation() };
        };
    });
}

QFuture<ReviewSnapshot> LocalReviewGateway::updateComment(const ReviewScope &scope,
    const ReviewComment &comment, const QString &body,
    const std::optional<ReviewCommentPresentation> &presentation)
{
    return run(scope, [=, this](const Started &started) -> Decide {
        checkRow(comment.scope(), comment.captureId(), comment.sourceSha256(), comment.layerId(),
            started);
        require(comment.authorId() == m_actorId, ReviewFailure::permissionDenied);
        const QString text = V::text(body, kMaxBodyLength);
        return [=, this](const Started &started,
                   const std::optional<LocalReviewDocument> &stored) -> Decision {
            const LocalReviewDocument &document = registered(stored, started);
            const qsizetype index = indexOfRow(document.comments(), comment.id());
            require(index >= 0, ReviewFailure::conflict);
            const ReviewComment &held = document.comments()[index];
            // The caller must have seen the latest state. If its copy has version 3 and the stored
            // comment version 4, the edit is refused. Repeating an edit that did get stored is
            // therefore a conflict too, unlike a repeated add or withdrawal.
            require(held.version() == comment.version() && sameComment(held, comment)
                    && held.status() == ReviewCommentStatus::active
                    && held.version() < kLastVersion,
                ReviewFailure::conflict);
            // Starts from the stored row, not the caller's, so id, author, creation time and all
            // fields not set below carry over unchanged.
            ReviewCommentFields fields = held.fields();
            fields.body = text;
            fields.presentation = presentation;
            fields.version = held.version() + 1;
            fields.updatedAt = now(held.updatedAt());
            const ReviewComment changed(std::move(fields));
            const LocalReviewDocument next = document.next(
                [&](LocalReviewDocumentFields &all) { all.comments[index] = changed; });
            return { acknowledge(next, changed.captureId(), { changed }, {}), next,
                document.generation() };
        };
    });
}

QFuture<ReviewSnapshot> LocalReviewGateway::withdrawComment(
    const ReviewScope &scope, const ReviewComment &comment)
{
    return run(scope, [=, this](const Started &started) -> Decide {
        checkRow(comment.scope(), comment.captureId(), comment.sourceSha256(), comment.layerId(),
            started);
        require(comment.authorId() == m_actorId, ReviewFailure::permissionDenied);
        // Looks at the caller's copy, which must still be active. To repeat a withdrawal the
        // caller passes the same copy as the first time, not the withdrawn comment from the
        // answer.
        require(comment.status() == ReviewCommentStatus::active && comment.version() < kLastVersion,
            ReviewFailure::conflict);
        return [=, this](const Started &started,
                   const std::optional<LocalReviewDocument> &stored) -> Decision {
            const LocalReviewDocument &document = registered(stored, started);
            const qsizetype index = indexOfRow(document.comments(), comment.id());
            require(index >= 0 && sameComment(document.comments()[index], comment),
                ReviewFailure::conflict);
            const ReviewComment &held = document.comments()[index];
            // Recognises a withdrawal that was already stored. The caller holds version 3, active;
            // the stored comment has version 4, withdrawn: that is the result asked for, so it is
            // acknowledged without a write. A stored version 5, or a version 4 that is still
            // active, falls through to the conflict below.
            if (held.version() == comment.version() + 1
                && held.status() == ReviewCommentStatus::withdrawn) {
                return { acknowledge(document, held.captureId(), { held }, {}), std::nullopt };
            }
            require(
                held.version() == comment.version() && held.status() == ReviewCommentStatus::active,
                ReviewFailure::conflict);
            ReviewCommentFields fields = held.fields();
            fields.status = ReviewCommentStatus::withdrawn;
            fields.version = held.version() + 1;
            fields.updatedAt = now(held.updatedAt());
            const ReviewComment changed(std::move(fields));
            const LocalReviewDocument next = document.next(
                [&](LocalReviewDocumentFields &all) { all.comments[index] = changed; });
            return { acknowledge(next, changed.captureId(), { changed }, {}), next,
                document.generation() };
        };
    });
}

QFuture<ReviewSnapshot> LocalReviewGateway::addMissingMeasurement(const ReviewScope &scope,
    const ReviewCaptureContext &context, const ReviewLineGeometry &geometry,
    const QString &requestId, const QString &note)
{
    return run(scope, [=, this](const Started &started) -> Decide {
        const QString id = V::uuid(requestId);
        const QString text = V::text(note, kMaxNoteLength, true);
        // The caller does not choose the layer of a request. It is fixed here, and the held
        // context must still list it as allowed.
        const QString layer = QString::fromLatin1(kReviewLayerId);
        requireContext(started.binding, context, layer);
        return [=, this](const Started &started,
                   const std::optional<LocalReviewDocument> &stored) -> Decision {
            const LocalReviewDocument &document = registered(stored, started);
            const qsizetype index = indexOfRow(document.requests(), id);
            // The same rule as for comments: a known id with equal capture, layer, geometry and
            // note is a repeated call and gets the stored request back. After the geometry has
            // been changed, repeating the original add is a conflict.
            if (index >= 0) {
                const MissingMeasurementRequest &held = document.requests()[index];
                require(held.captureId() == context.captureId()
                        && held.sourceSha256() == context.sourceSha256() && held.layerId() == layer
                        && held.geometry() == geometry && held.note() == text,
                    ReviewFailure::conflict);
                return { acknowledge(document, held.captureId(), {}, { held }), std::nullopt };
            }
            require(document.requests().size() < LocalReviewDocument::kMaxRows,
                ReviewFailure::rateLimited);
            const Instant time = now();
            const MissingMeasurementRequest request({ .id = id,
                .scope = scope,
                .captureId = context.captureId(),
                .sourceSha256 = context.sourceSha256(),
                .layerId = layer,
                .geometry = geometry,
                .note = text,
                .resolution = QString(),
                .authorId = m_actorId,
                .authorName = m_guestName,
                .createdAt = time,
                .updatedAt = time });
            const LocalReviewDocument next = document.next(
                [&](LocalReviewDocumentFields &fields) { fields.requests.append(request); });
            return { acknowledge(next, request.captureId(), {}, { request }), next,
                document.generation() };
        };
    });
}

QFuture<ReviewSnapshot> LocalReviewGateway::updateMissingGeometry(const ReviewScope &scope,
    const MissingMeasurementRequest &request, const ReviewLineGeometry &geometry)
{
    return run(scope, [=, this](const Started &started) -> Decide {
        checkRow(request.scope(), request.captureId(), request.sourceSha256(), request.layerId(),
            started);
        // A request that is finished in the caller's copy gives permissionDenied before the read.
        // One that was finished only in the store gives conflict further down, because its status
        // no longer equals the copy's.
        require(request.status() != ReviewRequestStatus::resolved
                && request.status() != ReviewRequestStatus::withdrawn,
            ReviewFailure::permissionDenied);
        return [=, this](const Started &started,
                   const std::optional<LocalReviewDocument> &stored) -> Decision {
            const LocalReviewDocument &document = registered(stored, started);
            const qsizetype index = indexOfRow(document.requests(), request.id());
            require(index >= 0, ReviewFailure::conflict);
            const MissingMeasurementRequest &held = document.requests()[index];
            // Version, status and content must all be as the caller last saw them, so a move based
            // on an old copy cannot overwrite a newer one.
            require(held.version() == request.version() && sameRequest(held, request)
                    && held.status() == request.status() && held.version() < kLastVersion,
                ReviewFailure::conflict);
            MissingMeasurementRequestFields fields = held.fields();
            fields.geometry = geometry;
            fields.version = held.version() + 1;
            fields.updatedAt = now(held.updatedAt());
            const MissingMeasurementRequest changed(std::move(fields));
            const LocalReviewDocument next = document.next(
                [&](LocalReviewDocumentFields &all) { all.requests[index] = changed; });
            return { acknowledge(next, changed.captureId(), {}, { changed }), next,
                document.generation() };
        };
    });
}

QFuture<ReviewSnapshot> LocalReviewGateway::transitionMissingMeasurement(const ReviewScope &scope,
    const MissingMeasurementRequest &request, ReviewRequestAction action, const QString &resolution)
{
    Q_UNUSED(action); // withdrawal is the only action
    return run(scope, [=, this](const Started &started) -> Decide {
        checkRow(request.scope(), request.captureId(), request.sourceSha256(), request.layerId(),
            started);
        require(request.authorId() == m_actorId, ReviewFailure::permissionDenied);
        require(allowsAction(request.status()) && request.version() < kLastVersion,
            ReviewFailure::conflict);
        const QString text = V::text(resolution, kMaxNoteLength, true);
        // A withdrawal cannot change the resolution: the text passed, once validated, must equal
        // what the request already carries.
        require(text == request.resolution(), ReviewFailure::invalidInput);
        return [=, this](const Started &started,
                   const std::optional<LocalReviewDocument> &stored) -> Decision {
            const LocalReviewDocument &document = registered(stored, started);
            const qsizetype index = indexOfRow(document.requests(), request.id());
            require(index >= 0 && sameRequest(document.requests()[index], request),
                ReviewFailure::conflict);
            const MissingMeasurementRequest &held = document.requests()[index];
            // A repeated withdrawal, found as for comments: the stored version is one ahead, the
            // status is withdrawn and the resolution is the same. Nothing is written then.
            if (held.version() == request.version() + 1
                && held.status() == ReviewRequestStatus::withdrawn && held.resolution() == text) {
                return { acknowledge(document, held.captureId(), {}, { held }), std::nullopt };
            }
            // The stored request must itself be open, whatever status the caller's copy has, and
            // its version must not have moved on.
            require(
                held.version() == request.version() && held.status() == ReviewRequestStatus::open,
                ReviewFailure::conflict);
            MissingMeasurementRequestFields fields = held.fields();
            fields.status = ReviewRequestStatus::withdrawn;
            fields.resolution = text;
            fields.version = held.version() + 1;
            fields.updatedAt = now(held.updatedAt());
            const MissingMeasurementRequest changed(std::move(fields));
            const LocalReviewDocument next = document.next(
                [&](LocalReviewDocumentFields &all) { all.requests[index] = changed; });
            return { acknowledge(next, changed.captureId(), {}, { changed }), next,
                document.generation() };
        };
    });
}

} // namespace korvane
