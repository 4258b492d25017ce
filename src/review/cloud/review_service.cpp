/*
 * Runs the review reads and writes against the backend and lets an answer through only if it fits
 * the request. Each public operation checks its input, builds the parameters and supplies a check
 * for the reply; a common path sends the request, decodes the snapshot, runs the check and settles
 * the future. A shared guard holds the account reader and an epoch that rises when the account
 * changes, when access is refused or at disposal, and a reply is accepted only under the actor and
 * epoch it started with. Writes on an existing row send its version and expect the row back
 * exactly one version later.
 */
#include "review/cloud/review_service.h"

#include "base/shared_future.h"
#include "review/review_validation.h"

#include <QCoreApplication>

#include <limits>

namespace korvane {

namespace V = ReviewValidation;

// The state that decides whether a reply still counts. It is held by shared pointer because reply
// handlers capture it instead of the service, so they can still judge and settle a call after the
// service is gone.
struct ReviewService::Guard
{
    std::function<std::optional<QString>()> reader;
    std::optional<QString> lastAccount;
    quint64 epoch = 0;
    bool disposed = false;

    // Gives the account in lower case, so that a mere difference in letter case does not count as
    // another account. Once disposed it gives nothing and leaves the reader alone.
    std::optional<QString> readAccount() const
    {
        if (disposed || !reader) {
            return std::nullopt;
        }
        const std::optional<QString> account = reader();
        return account ? std::optional<QString>(account->toLower()) : std::nullopt;
    }

    // Comparing the account alone would miss a switch away and back: if the stream reports both
    // changes, the epoch goes from 3 to 5 while the account reads the same again, and the call is
    // still stale.
    bool unchanged(const QString &actor, quint64 startEpoch) const
    {
        return !disposed && readAccount() == actor && epoch == startEpoch;
    }
};

namespace {

constexpr qsizetype kMaxBodyLength = 4000;
constexpr qsizetype kMaxNoteLength = 2000;
// A row at this version can't be written again, since the expected next version would overflow a
// signed 64-bit number. The writes refuse it as a conflict before sending.
constexpr qint64 kLastVersion = std::numeric_limits<qint64>::max();

[[noreturn]] void fail(ReviewFailure failure)
{
    throw ReviewException(failure);
}

// For checks on what the backend answered; a caller's own mistakes fail with invalidInput,
// permissionDenied or conflict instead.
void requireData(bool condition)
{
    if (!condition) {
        fail(ReviewFailure::invalidData);
    }
}

void requireRowScope(const ReviewScope &scope, const ReviewScope &rowScope)
{
    if (!rowScope.sameProject(scope)) {
        fail(ReviewFailure::invalidInput);
    }
}

// Returns the layer id as V::token gives it, and only if the capture allows that layer. Callers
// send this value and compare the reply with it, not with the raw argument.
QString allowedLayer(const ReviewCaptureContext &context, const QString &layerId)
{
    const QString layer = V::token(layerId, V::kMaxLayerIdLength);
    if (!context.allowedLayerIds().contains(layer)) {
        fail(ReviewFailure::invalidInput);
    }
    return layer;
}

// An absent presentation becomes an explicit null, so an update states that the comment has none
// instead of leaving the key out.
Json presentationJson(const std::optional<ReviewCommentPresentation> &presentation)
{
    return presentation ? presentation->toJson() : Json(nullptr);
}

// The parameters of a write that names a row: the scope's, the row's id and its version.
Json rowParameters(const ReviewScope &scope, const char *idKey, const QString &id, qint64 version)
{
    Json parameters = scope.toRpcParameters();
    parameters[idKey] = jsonString(id);
    parameters["p_expected_version"] = static_cast<std::int64_t>(version);
    return parameters;
}

// The size is checked before first(), which needs a list that is not empty. The reference points
// into `snapshot` and is valid only as long as that is.
const ReviewComment &onlyComment(const ReviewSnapshot &snapshot)
{
    requireData(snapshot.comments().size() == 1 && snapshot.requests().isEmpty());
    return snapshot.comments().first();
}

const MissingMeasurementRequest &onlyRequest(const ReviewSnapshot &snapshot)
{
    requireData(snapshot.requests().size() == 1 && snapshot.comments().isEmpty());
    return snapshot.requests().first();
}

// The reply row is the given row changed once: same identity, pin, author and creation, one
// version more, and an update time that did not go back.
template <typename Row>
void requireNextVersion(const Row &written, const Row &given)
{
    // A row given at version 7 must come back as 8; 7 or 9 is refused. Equal update times pass.
    // Status, text and geometry are not compared here, because which of them may change depends on
    // the operation, so each caller checks those itself.
    requireData(written.id() == given.id() && written.scope() == given.scope()
        && written.captureId() == given.captureId()
        && written.sourceSha256() == given.sourceSha256() && written.layerId() == given.layerId()
        && written.authorId() == given.authorId() && written.createdAt() == given.createdAt()
        && written.version() == given.version() + 1
        && written.updatedAt().microsecondsSinceEpoch >= given.updatedAt().microsecondsSinceEpoch);
}

} // namespace

ReviewService::ReviewService(std::function<std::optional<QString>()> accountReader,
    const ReviewAccountStream &accountStream, std::unique_ptr<ReviewRpcTransport> transport,
    QObject *parent)
    : QObject(parent)
    , m_guard(std::make_shared<Guard>())
    , m_transport(std::move(transport))
{
    m_guard->reader = std::move(accountReader);
    // Reading the account now keeps the first call from taking the initial account for a change
    // and raising the epoch.
    m_guard->lastAccount = m_guard->readAccount();
    if (accountStream) {
        // The account is stored here so that actor() does not count the same change a second time.
        // The epoch rises before the signal, so calls started from a slot belong to the new epoch.
        m_subscription = accountStream(this, [this] {
            m_guard->lastAccount = m_guard->readAccount();
            ++m_guard->epoch;
            Q_EMIT m_events.accountIdChanged(m_guard->lastAccount);
        });
    }
}

ReviewService::~ReviewService()
{
    dispose();
}

std::optional<QString> ReviewService::currentAccountId() const
{
    return m_guard->readAccount();
}

void ReviewService::dispose()
{
    if (m_guard->disposed) {
        return;
    }
    // Calls under way are not cancelled; their handlers find the guard disposed when the reply
    // comes and fail with accountChanged.
    m_guard->disposed = true;
    ++m_guard->epoch;
    QObject::disconnect(m_subscription);
}

// Gives the id of the account acting on `scope`, or throws if nobody suitable is signed in. It may
// raise the epoch, so a caller that needs the epoch must read it afterwards.
QString ReviewService::actor(const ReviewScope &scope)
{
    const std::optional<QString> account = m_guard->readAccount();
    // Catches a change the account stream has not reported yet: calls started for the earlier
    // account become stale as soon as the next one begins.
    if (account != m_guard->lastAccount) {
        m_guard->lastAccount = account;
        ++m_guard->epoch;
    }
    if (!account) {
        fail(ReviewFailure::signInRequired);
    }
    QString actorId;
    try {
        actorId = V::uuid(*account);
    } catch (const ReviewException &) {
        // An account id that is not a valid UUID counts as not being signed in, whatever kind of
        // failure V::uuid raised.
        fail(ReviewFailure::signInRequired);
    }
    // The owner reviews without a team, everybody else through one.
    if ((actorId == scope.ownerId()) == scope.teamId().has_value()) {
        // An owner with a team gives true == true and another account without a team gives false
        // == false; both land here. The two permitted pairings give unequal sides.
        fail(ReviewFailure::invalidInput);
    }
    return actorId;
}

// Runs `start` at once and turns whatever it throws into a failed future, so the operations can
// check their input by throwing. Because `start` has finished on return, its lambda may capture by
// reference; the reply checks run later and must capture by value.
QFuture<ReviewSnapshot> ReviewService::guarded(
    const std::function<QFuture<ReviewSnapshot>()> &start)
{
    try {
        return start();
    } catch (...) {
        return failedFuture<ReviewSnapshot>(std::current_exception());
    }
}

// Sends one procedure and settles the returned future after the reply has passed every check. It
// can throw from actor() before anything is sent, so it belongs inside guarded(). `mutation`
// affects only how a failure of unknown kind is reported.
QFuture<ReviewSnapshot> ReviewService::call(const ReviewScope &scope, const QString &name,
    const Json &parameters, ReplyCheck check, bool mutation)
{
    const QString actorId = actor(scope);
    // Read after actor(), which may just have raised it; an earlier value would make this call
    // stale from the start.
    const quint64 startEpoch = m_guard->epoch;
    const std::shared_ptr<Guard> guard = m_guard;
    SharedPromise<ReviewSnapshot> promise;
    const auto failWith = [guard, actorId, startEpoch, mutation, promise](
                              std::exception_ptr error) {
        // Taken before the epoch may be raised below, so a refusal is reported as itself and not
        // as an account change caused by its own handling.
        const bool unchanged = guard->unchanged(actorId, startEpoch);
        try {
            std::rethrow_exception(error);
        } catch (const ReviewException &failure) {
            if (!unchanged) {
                promise.fail(ReviewException(ReviewFailure::accountChanged));
                return;
            }
            // A refusal or a pin failure ends every other call still under way.
            if (failure.kind() == ReviewFailure::permissionDenied
                || failure.kind() == ReviewFailure::contextPinMismatch) {
                // Two calls start at epoch 4 and the first is refused: the epoch becomes 5, and
                // the second fails with accountChanged whatever its reply says. Raising it before
                // the promise fails lets a retry made in response start in the new epoch.
                ++guard->epoch;
            }
            promise.fail(ReviewException(failure.kind()));
        } catch (...) {
            // After an unknown failure a write may or may not have taken effect, hence
            // `uncertain`; a read changed nothing and is simply unavailable.
            promise.fail(ReviewException(!unchanged ? ReviewFailure::accountChanged
                    : mutation                      ? ReviewFailure::uncertain
                                                    : ReviewFailure::unavailable));
        }
    };
    QFuture<Json> reply;
    try {
        // A transport that throws at once is turned into a failed reply, so both kinds of failure
        // go through the same handling in failWith.
        reply = m_transport->reviewRpc(name, Json(parameters));
    } catch (...) {
        reply = failedFuture<Json>(std::current_exception());
    }
    // The application object is the context, not the service, so destroying the service does not
    // drop the handler and leave the caller's future unsettled.
    whenFinished(QCoreApplication::instance(), reply,
        [guard, actorId, startEpoch, scope, check = std::move(check), promise, failWith](
            QFuture<Json> done) {
            const auto requireUnchanged = [&] {
                if (!guard->unchanged(actorId, startEpoch)) {
                    fail(ReviewFailure::accountChanged);
                }
            };
            try {
                const Json result = finishedResult(done);
                requireUnchanged();
                requireData(result.is_object());
                // Looked at before the snapshot is decoded, so a refusal is reported as
                // permissionDenied even if the rest of the reply would not decode.
                if (V::field(result, "access_revoked") == Json(true)
                    || V::field(result, "authorized") == Json(false)) {
                    fail(ReviewFailure::permissionDenied);
                }
                const ReviewSnapshot snapshot = ReviewSnapshot::fromJson(result);
                // A well-formed snapshot for another scope or another actor is refused too.
                requireData(snapshot.scope() == scope && snapshot.actorId() == actorId);
                check(snapshot, actorId);
                // Asked again because the account may have changed while the snapshot was decoded
                // and checked; the reader is consulted anew right before the result is handed out.
                requireUnchanged();
                promise.resolve(snapshot);
            } catch (...) {
                failWith(std::current_exception());
            }
        });
    return promise.future();
}

QFuture<ReviewSnapshot> ReviewService::loadReview(
    const ReviewScope &scope, const std::optional<QString> &captureId)
{
    return guarded([&] {
        std::optional<QString> capture;
        if (captureId) {
            capture = V::token(*captureId, V::kMaxCaptureIdLength);
        }
        Json parameters = scope.toRpcParameters();
        parameters["p_capture_id"] = capture ? jsonString(*capture) : Json(nullptr);
        return call(
            scope, QStringLiteral("korvane_review_load"), parameters,
            [capture](const ReviewSnapshot &snapshot, const QString &) {
                // When one capture was asked for, every context in the reply must belong to it. A
                // reply without contexts passes, and without a capture id nothing is filtered.
                for (const ReviewCaptureContext &context : snapshot.contexts()) {
                    requireData(!capture || context.captureId() == *capture);
                }
            },
            false);
    });
}

QFuture<ReviewSnapshot> ReviewService::registerReviewContext(
    const ReviewScope &scope, const QList<ReviewCaptureContext> &contexts)
{
    return guarded([&] {
        // This actor() call comes before the contexts are looked at, so anyone but the owner is
        // refused without their input being examined.
        if (actor(scope) != scope.ownerId()) {
            fail(ReviewFailure::permissionDenied);
        }
        QSet<QString> captureIds;
        Json captures = Json::array();
        for (const ReviewCaptureContext &context : contexts) {
            captureIds.insert(context.captureId());
            captures.push_back(context.toJson());
        }
        // The set drops repeated capture ids, so three contexts with two different ids give 2
        // against 3 and are refused before sending.
        if (contexts.size() > V::kMaxContexts || captureIds.size() != contexts.size()) {
            fail(ReviewFailure::invalidInput);
        }
        // Only the project and revision are sent, not the full scope parameters; actor() has
        // already made sure that the owner's scope names no team.
        Json parameters = Json::object();
        parameters["p_project_id"] = jsonString(scope.projectId());
        parameters["p_revision_key"] = jsonString(scope.revisionKey());
        parameters["p_captures"] = std::move(captures);
        // The reply must match the pins of the contexts sent and carry no comments or requests.
        return call(scope, QStringLiteral("korvane_review_register_context"), parameters,
            [contexts](const ReviewSnapshot &snapshot, const QString &) {
                snapshot.validateContextPins(contexts, true);
                requireData(snapshot.requests().isEmpty() && snapshot.comments().isEmpty());
            });
    });
}

QFuture<ReviewSnapshot> ReviewService::addComment(const ReviewScope &scope, const QString &body,
    const ReviewCaptureContext &context, const QString &commentId, const QString &layerId)
{
    return addPresentedOrPlainComment(scope, body, context, commentId, layerId, std::nullopt);
}

QFuture<ReviewSnapshot> ReviewService::addPresentedComment(const ReviewScope &scope,
    const QString &body, const ReviewCaptureContext &context, const QString &commentId,
    const QString &layerId, const ReviewCommentPresentation &presentation)
{
    return addPresentedOrPlainComment(scope, body, context, commentId, layerId, presentation);
}

// The common body of both ways to add a comment. The id, layer and text are kept as the validators
// return them, and the same values are sent and later compared with the reply, so a cleaned-up
// input does not look like a mismatch.
QFuture<ReviewSnapshot> ReviewService::addPresentedOrPlainComment(const ReviewScope &scope,
    const QString &body, const ReviewCaptureContext &context, const QString &commentId,
    const QString &layerId, const std::optional<ReviewCommentPresentation> &presentation)
{
    return guarded([&] {
        const QString id = V::uuid(commentId);
        const QString layer = allowedLayer(context, layerId);
        const QString text = V::text(body, kMaxBodyLength);
        Json parameters = scope.toRpcParameters();
        parameters["p_comment_id"] = jsonString(id);
        parameters["p_capture_id"] = jsonString(context.captureId());
        parameters["p_layer_id"] = jsonString(layer);
        parameters["p_source_sha256"] = jsonString(context.sourceSha256());
        parameters["p_body"] = jsonString(text);
        // A plain comment leaves the key out altogether and goes to a procedure of its own, while
        // an update sends null.
        if (presentation) {
            parameters["p_presentation"] = presentation->toJson();
        }
        return call(scope,
            presentation ? QStringLiteral("korvane_review_add_presented_comment")
                         : QStringLiteral("korvane_review_add_comment"),
            parameters,
            [context, id, layer, text, presentation](
                const ReviewSnapshot &snapshot, const QString &actorId) {
                // The pins are checked before the comment itself, which must then match in every
                // value sent and name the current actor as its author.
                snapshot.validateContextPins({ context });
                const ReviewComment &comment = onlyComment(snapshot);
                requireData(comment.id() == id && comment.authorId() == actorId
                    && comment.captureId() == context.captureId()
                    && comment.sourceSha256() == context.sourceSha256()
                    && comment.layerId() == layer && comment.body() == text
                    && comment.presentation() == presentation);
            });
    });
}

QFuture<ReviewSnapshot> ReviewService::updateComment(const ReviewScope &scope,
    const ReviewComment &comment, const QString &body,
    const std::optional<ReviewCommentPresentation> &presentation)
{
    return guarded([&] {
        requireRowScope(scope, comment.scope());
        if (actor(scope) != comment.authorId()) {
            fail(ReviewFailure::permissionDenied);
        }
        // A withdrawn comment can't be edited, and the version must leave room for one more.
        if (comment.status() != ReviewCommentStatus::active || comment.version() == kLastVersion) {
            fail(ReviewFailure::conflict);
        }
        const QString text = V::text(body, kMaxBodyLength);
        Json parameters = rowParameters(scope, "p_comment_id", comment.id(), comment.version());
        parameters["p_body"] = jsonString(text);
        // This replaces the presentation as a whole: passing none for a comment that has one asks
        // for its removal, and the reply must then show none.
        parameters["p_presentation"] = presentationJson(presentation);
        return call(scope, QStringLiteral("korvane_review_update_comment"), parameters,
            [comment, text, presentation](const ReviewSnapshot &snapshot, const QString &) {
                const ReviewComment &written = onlyComment(snapshot);
                requireNextVersion(written, comment);
                requireData(written.status() == comment.status() && written.body() == text
                    && written.presentation() == presentation);
            });
    });
}

QFuture<ReviewSnapshot> ReviewService::withdrawComment(
    const ReviewScope &scope, const ReviewComment &comment)
{
    return guarded([&] {
        requireRowScope(scope, comment.scope());
        if (actor(scope) != comment.authorId()) {
            fail(ReviewFailure::permissionDenied);
        }
        if (comment.status() != ReviewCommentStatus::active || comment.version() == kLastVersion) {
            fail(ReviewFailure::conflict);
        }
        return call(scope, QStringLiteral("korvane_review_withdraw_comment"),
            rowParameters(scope, "p_comment_id", comment.id(), comment.version()),
            [comment](const ReviewSnapshot &snapshot, const QString &) {
                const ReviewComment &written = onlyComment(snapshot);
                requireNextVersion(written, comment);
                // Withdrawing changes the status alone; the body and presentation must come back
                // as they were.
                requireData(written.status() == ReviewCommentStatus::withdrawn
                    && written.body() == comment.body()
                    && written.presentation() == comment.presentation());
            });
    });
}

QFuture<ReviewSnapshot> ReviewService::addMissingMeasurement(const ReviewScope &scope,
    const ReviewCaptureContext &context, const ReviewLineGeometry &geometry,
    const QString &requestId, const QString &note)
{
    return guarded([&] {
        const QString id = V::uuid(requestId);
        // The layer is fixed for requests, yet the capture must still allow it, otherwise the call
        // fails with invalidInput.
        const QString layer = allowedLayer(context, QString::fromLatin1(kReviewLayerId));
        const QString text = V::text(note, kMaxNoteLength, true);
        Json parameters = scope.toRpcParameters();
        parameters["p_request_id"] = jsonString(id);
        parameters["p_capture_id"] = jsonString(context.captureId());
        parameters["p_layer_id"] = jsonString(layer);
        parameters["p_source_sha256"] = jsonString(context.sourceSha256());
        parameters["p_geometry"] = geometry.toJson();
        parameters["p_note"] = jsonString(text);
        return call(scope, QStringLiteral("korvane_review_add_missing"), parameters,
            [context, id, layer, geometry, text](
                const ReviewSnapshot &snapshot, const QString &actorId) {
                snapshot.validateContextPins({ context });
                const MissingMeasurementRequest &request = onlyRequest(snapshot);
                requireData(request.id() == id && request.authorId() == actorId
                    && request.captureId() == context.captureId()
                    && request.sourceSha256() == context.sourceSha256()
                    && request.layerId() == layer && request.geometry() == geometry
                    && request.note() == text);
            });
    });
}

QFuture<ReviewSnapshot> ReviewService::updateMissingGeometry(const ReviewScope &scope,
    const MissingMeasurementRequest &request, const ReviewLineGeometry &geometry)
{
    return guarded([&] {
        requireRowScope(scope, request.scope());
        // Called for its checks alone: it throws when nobody is signed in or the account doesn't
        // fit the scope. The id is not compared with the request's author.
        actor(scope);
        // Who may move which line is the backend's to decide.
        if (request.status() == ReviewRequestStatus::withdrawn
            || request.version() == kLastVersion) {
            fail(ReviewFailure::conflict);
        }
        Json parameters = rowParameters(scope, "p_request_id", request.id(), request.version());
        parameters["p_geometry"] = geometry.toJson();
        return call(scope, QStringLiteral("korvane_review_update_missing_geometry"), parameters,
            [request, geometry](const ReviewSnapshot &snapshot, const QString &) {
                const MissingMeasurementRequest &written = onlyRequest(snapshot);
                requireNextVersion(written, request);
                // Moving the line may change nothing but the geometry, so status, note and
                // resolution must equal those of the row passed in.
                requireData(written.status() == request.status() && written.note() == request.note()
                    && written.resolution() == request.resolution()
                    && written.geometry() == geometry);
            });
    });
}

QFuture<ReviewSnapshot> ReviewService::transitionMissingMeasurement(const ReviewScope &scope,
    const MissingMeasurementRequest &request, ReviewRequestAction action, const QString &resolution)
{
    Q_UNUSED(action) // withdrawal is the one action a client takes
    return guarded([&] {
        requireRowScope(scope, request.scope());
        if (actor(scope) != request.authorId()) {
            fail(ReviewFailure::permissionDenied);
        }
        if (!allowsAction(request.status()) || request.version() == kLastVersion) {
            fail(ReviewFailure::conflict);
        }
        // A withdrawal can't alter the resolution. The argument must equal the row's own text once
        // validated, and it is the row's text that is sent.
        if (V::text(resolution, kMaxNoteLength, true) != request.resolution()) {
            fail(ReviewFailure::invalidInput);
        }
        Json parameters = rowParameters(scope, "p_request_id", request.id(), request.version());
        parameters["p_action"] = "withdraw";
        parameters["p_resolution"] = jsonString(request.resolution());
        return call(scope, QStringLiteral("korvane_review_transition_missing"), parameters,
            [request](const ReviewSnapshot &snapshot, const QString &) {
                const MissingMeasurementRequest &written = onlyRequest(snapshot);
                requireNextVersion(written, request);
                // Besides the new status, the line, note and resolution must be unchanged, so a
                // reply that altered any of them is refused as invalidData.
                requireData(written.status() == ReviewRequestStatus::withdrawn
                    && written.geometry() == request.geometry() && written.note() == request.note()
                    && written.resolution() == request.resolution());
            });
    });
}

} // namespace korvane
