// The review controller's writes: each is shown at once as an optimistic change, sent through
// the ticket's own gateway and scope, and replaced by the one row the server answers with.

#include "base/instant.h"
#include "base/shared_future.h"
#include "base/when_finished.h"
#include "review/review_editing_gateway.h"
#include "review/review_failure.h"
#include "review/screens/viewer_review_controller.h"
#include "review/screens/viewer_review_dialogs.h"
#include "review/viewer_review_contexts.h"

namespace korvane {

using namespace Qt::StringLiterals;

namespace {

// The answer for a write that never starts: a finished future holding false, with no state
// touched.
QFuture<bool> refused()
{
    SharedPromise<bool> done;
    done.resolve(false);
    return done.future();
}

// `rows` with each of `changed` in place of the row of its id, or at the end when new.
template <typename Row>
QList<Row> mergedRows(QList<Row> rows, const QList<Row> &changed)
{
    // Order is kept: rows a, b merged with a changed b and a new c give a, the changed b, then c.
    for (const Row &row : changed) {
        auto same = std::find_if(
            rows.begin(), rows.end(), [&](const Row &held) { return held.id() == row.id(); });
        if (same != rows.end()) {
            *same = row;
        } else {
            rows.append(row);
        }
    }
    return rows;
}

// The snapshot with the given rows merged in; everything else as it was.
ReviewSnapshot withRows(const ReviewSnapshot &snapshot,
    const QList<MissingMeasurementRequest> &requests, const QList<ReviewComment> &comments)
{
    // The snapshot is rebuilt field by field, so a field added to ReviewSnapshotFields must be
    // copied here too, or each write would lose it.
    ReviewSnapshotFields fields;
    fields.scope = snapshot.scope();
    fields.actorId = snapshot.actorId();
    fields.canResolve = snapshot.canResolve();
    fields.contextRegistered = snapshot.contextRegistered();
    fields.contexts = snapshot.contexts();
    fields.requests = mergedRows(snapshot.requests(), requests);
    fields.comments = mergedRows(snapshot.comments(), comments);
    return ReviewSnapshot(std::move(fields));
}

// A row read back from its JSON form after `edit`, through the row's own checks.
template <typename Row, typename Edit>
Row editedRow(const Row &row, Edit edit)
{
    // If the edited form is rejected with an exception, write() catches it, because it runs the
    // optimistic change inside its try block.
    Json json = row.toJson();
    edit(json);
    return Row::fromJson(json);
}

ReviewCaptureContext contextOf(const ViewerReviewTicket &ticket)
{
    // Taken from the ticket, so the context stays that of the capture the write was started for.
    return viewerReviewCaptureContext(ticket.binding.capture);
}

} // namespace

// One write: its ticket, the snapshot before it and the row its reply must hold.
struct ViewerReviewController::Write
{
    WorkspaceReviewTicket ticket;
    // The base on which the server's row is merged, free of the optimistic one.
    std::optional<ReviewSnapshot> before;
    // One of the two ids must be set: writeAnswered() reads commentId without a check when
    // requestId is empty.
    std::optional<QString> commentId;
    std::optional<QString> requestId;
    SharedPromise<bool> done;
};

// Runs one write: shows the optimistic change, sends the call and hands the reply to
// writeAnswered(). Writes are not queued; while one runs, canWrite() is false and a second is
// refused with false.
QFuture<bool> ViewerReviewController::write(const WorkspaceReviewTicket &ticket, GatewayCall call,
    OptimisticChange change, std::optional<QString> commentId, std::optional<QString> requestId)
{
    const std::optional<ReviewSnapshot> before = snapshot();
    if (!isCurrent(ticket) || !canWrite() || !before) {
        return refused();
    }
    // No poll may start during the write; endWrite() schedules the next one.
    cancelTimer();
    ++m_loadSequence; // a load in flight loses the read
    // Cleared here because the load that just lost the read will not do it in endLoad().
    m_loading = false;
    m_writing = true;
    m_message.reset();
    auto run = std::make_shared<Write>();
    run->ticket = ticket;
    run->before = before;
    run->commentId = std::move(commentId);
    run->requestId = std::move(requestId);
    QFuture<ReviewSnapshot> reply;
    // Covers the change, the notification and the call. Whatever throws becomes a failed reply, so
    // the write still ends in writeAnswered() and m_writing does not stay set.
    try {
        m_snapshot = change(*before);
        notify();
        // Without an answer in 15 s the reply fails with TimedOut, which is not a ReviewException
        // and so shows writeFailedText.
        reply = limited(call(*ticket->binding.gateway), writeLimit);
    } catch (...) {
        reply = failedFuture<ReviewSnapshot>(std::current_exception());
    }
    const QFuture<bool> result = run->done.future();
    whenFinished(this, reply,
        [this, run](QFuture<ReviewSnapshot> answered) { writeAnswered(run, answered); });
    return result;
}

void ViewerReviewController::writeAnswered(
    const std::shared_ptr<Write> &run, QFuture<ReviewSnapshot> answer)
{
    // The binding moved on while the call ran. The caller gets false, which means not confirmed;
    // the server may still have stored the row.
    if (!isCurrent(run->ticket)) {
        endWrite(run, false);
        return;
    }
    try {
        // Rethrows a failed reply, which leads to the catch block below.
        const ReviewSnapshot reply = answer.result();
        const ViewerReviewBinding &binding = run->ticket->binding;
        validateViewerReviewSnapshotForPackage(binding.accountId, *binding.package, binding.scope,
            reply, binding.capture.capture.id, binding.excludedCaptureIds);
        // The reply must hold the written row and nothing else. For a comment that is one comment
        // with the sent id and no requests; two comments, or a request beside it, count as invalid
        // data.
        const bool exact = run->requestId ? reply.comments().isEmpty()
                && reply.requests().size() == 1 && reply.requests().first().id() == *run->requestId
                                          : reply.requests().isEmpty()
                && reply.comments().size() == 1 && reply.comments().first().id() == *run->commentId;
        if (!exact) {
            throw ReviewException(ReviewFailure::invalidData);
        }
        // Merged into the snapshot from before the write, so the server's row stands in place of
        // the optimistic one and nothing of the guess remains.
        m_snapshot = withRows(*run->before, reply.requests(), reply.comments());
        endWrite(run, true);
    } catch (...) {
        if (isCurrent(run->ticket)) {
            // The server may or may not have stored the change, so neither the optimistic nor the
            // earlier snapshot is kept. Until a refresh brings the stored state, the review is
            // empty and canWrite() is false.
            m_snapshot.reset();
            try {
                std::rethrow_exception(std::current_exception());
            } catch (const ReviewException &review) {
                m_message = review.message();
            } catch (...) {
                m_message = writeFailedText;
            }
        }
        endWrite(run, false);
    }
}

void ViewerReviewController::endWrite(const std::shared_ptr<Write> &run, bool confirmed)
{
    // An invalidation meanwhile ended the write already; a later write is not this one's.
    if (!m_disposed && run->ticket->generation == m_bindingGeneration && m_writing) {
        m_writing = false;
        notify();
    }
    // Comes after m_writing is cleared, since it sets no poll during a write. A refresh requested
    // while the write ran starts here at once.
    scheduleRefresh();
    // Resolved last, so that whoever waits for the result finds the controller already out of the
    // write.
    run->done.resolve(confirmed);
}

QFuture<bool> ViewerReviewController::addComment(const WorkspaceReviewTicket &ticket,
    const QString &layerId, const QString &body,
    const std::optional<ReviewCommentPresentation> &presentation)
{
    if (!ticket) {
        return refused();
    }
    // One id serves the optimistic row, the call and the check of the reply, which is how
    // writeAnswered() recognises the row.
    const QString id = newViewerReviewId();
    const auto change = [ticket, id, layerId, body, presentation](const ReviewSnapshot &shown) {
        const ReviewCaptureContext context = contextOf(*ticket);
        // The local time and the author name ownAuthorName stand only until the server's row
        // replaces this one.
        const Instant now = Instant::now();
        const ReviewComment comment({ .id = id,
            .scope = ticket->binding.scope,
            .captureId = context.captureId(),
            .sourceSha256 = context.sourceSha256(),
            .layerId = layerId,
            .body = body,
            .presentation = presentation,
            .authorId = ticket->binding.accountId,
            .authorName = ownAuthorName,
            .createdAt = now,
            .updatedAt = now });
        return withRows(shown, {}, { comment });
    };
    const auto call = [ticket, id, layerId, body, presentation, this](ReviewGateway &gateway) {
        const ReviewCaptureContext context = contextOf(*ticket);
        // A plain comment works with every gateway; one with a presentation needs the editing
        // interface.
        if (!presentation) {
            return gateway.addComment(ticket->binding.scope, body, context, id, layerId);
        }
        ReviewEditingGateway *editing = editingGateway(ticket->binding);
        if (!editing) {
            // By now the optimistic row is already shown. write() turns the exception into a
            // failed reply, which removes the row along with the snapshot.
            throw ReviewException(ReviewFailure::invalidInput);
        }
        return editing->addPresentedComment(
            ticket->binding.scope, body, context, id, layerId, *presentation);
    };
    return write(ticket, call, change, id, std::nullopt);
}

QFuture<bool> ViewerReviewController::updateComment(const WorkspaceReviewTicket &ticket,
    const ReviewComment &comment, const QString &body,
    const ReviewCommentPresentation &presentation)
{
    if (!ticket) {
        return refused();
    }
    // The edited row keeps the id of the comment, so withRows() puts it in the same place in the
    // list.
    const auto change = [comment, body, presentation](const ReviewSnapshot &shown) {
        const ReviewComment edited = editedRow(comment, [&](Json &json) {
            json["body"] = jsonString(body);
            json["presentation"] = presentation.toJson();
        });
        return withRows(shown, {}, { edited });
    };
    // The gateway passed in is the ticket's own, so its editing interface is looked up through the
    // ticket instead.
    const auto call = [ticket, comment, body, presentation, this](ReviewGateway &) {
        ReviewEditingGateway *editing = editingGateway(ticket->binding);
        if (!editing) {
            throw ReviewException(ReviewFailure::invalidInput);
        }
        return editing->updateComment(ticket->binding.scope, comment, body, presentation);
    };
    return write(ticket, call, change, comment.id(), std::nullopt);
}

QFuture<bool> ViewerReviewController::updateComment(const WorkspaceReviewTicket &ticket,
    const ReviewComment &comment, const ReviewCommentPresentation &presentation)
{
    // Changes the presentation only; the body is sent again as it was.
    return updateComment(ticket, comment, comment.body(), presentation);
}

QFuture<bool> ViewerReviewController::withdrawComment(
    const WorkspaceReviewTicket &ticket, const ReviewComment &comment)
{
    if (!ticket) {
        return refused();
    }
    // A withdrawn comment stays in the snapshot with a new status; it is not removed from the
    // rows.
    const auto change = [comment](const ReviewSnapshot &shown) {
        const ReviewComment withdrawn =
            editedRow(comment, [](Json &json) { json["status"] = jsonString(u"withdrawn"_s); });
        return withRows(shown, {}, { withdrawn });
    };
    const auto call = [ticket, comment](ReviewGateway &gateway) {
        return gateway.withdrawComment(ticket->binding.scope, comment);
    };
    return write(ticket, call, change, comment.id(), std::nullopt);
}

QFuture<bool> ViewerReviewController::addLine(
    const WorkspaceReviewTicket &ticket, const ReviewLineGeometry &geometry)
{
    if (!ticket) {
        return refused();
    }
    const QString id = newViewerReviewId();
    // The line is shown as a request built from the ticket's scope and capture, under the id that
    // the call sends.
    const auto change = [ticket, id, geometry](const ReviewSnapshot &shown) {
        const ReviewCaptureContext context = contextOf(*ticket);
        const Instant now = Instant::now();
        MissingMeasurementRequestFields fields;
        fields.id = id;
        fields.scope = ticket->binding.scope;
        fields.captureId = context.captureId();
        fields.sourceSha256 = context.sourceSha256();
        fields.geometry = geometry;
        fields.authorId = ticket->binding.accountId;
        fields.authorName = ownAuthorName;
        fields.createdAt = now;
        fields.updatedAt = now;
        const MissingMeasurementRequest request(fields);
        return withRows(shown, { request }, {});
    };
    const auto call = [ticket, id, geometry](ReviewGateway &gateway) {
        return gateway.addMissingMeasurement(
            ticket->binding.scope, contextOf(*ticket), geometry, id, QString());
    };
    // Passing the id as the request id makes writeAnswered() expect one request and no comments.
    return write(ticket, call, change, std::nullopt, id);
}

QFuture<bool> ViewerReviewController::updateMissingGeometry(const WorkspaceReviewTicket &ticket,
    const MissingMeasurementRequest &request, const ReviewLineGeometry &geometry)
{
    if (!ticket) {
        return refused();
    }
    // Only the geometry is replaced in the request's JSON form; its id and other values carry
    // over.
    const auto change = [request, geometry](const ReviewSnapshot &shown) {
        const MissingMeasurementRequest moved =
            editedRow(request, [&](Json &json) { json["geometry"] = geometry.toJson(); });
        return withRows(shown, { moved }, {});
    };
    const auto call = [ticket, request, geometry, this](ReviewGateway &) {
        ReviewEditingGateway *editing = editingGateway(ticket->binding);
        if (!editing) {
            throw ReviewException(ReviewFailure::invalidInput);
        }
        return editing->updateMissingGeometry(ticket->binding.scope, request, geometry);
    };
    return write(ticket, call, change, std::nullopt, request.id());
}

QFuture<bool> ViewerReviewController::withdrawLine(
    const WorkspaceReviewTicket &ticket, const MissingMeasurementRequest &request)
{
    if (!ticket) {
        return refused();
    }
    const auto change = [request](const ReviewSnapshot &shown) {
        const MissingMeasurementRequest withdrawn =
            editedRow(request, [](Json &json) { json["status"] = jsonString(u"withdrawn"_s); });
        return withRows(shown, { withdrawn }, {});
    };
    // Withdrawing is a status transition that the basic gateway offers, so unlike moving a line it
    // needs no editing interface.
    const auto call = [ticket, request](ReviewGateway &gateway) {
        return gateway.transitionMissingMeasurement(
            ticket->binding.scope, request, ReviewRequestAction::withdraw, QString());
    };
    return write(ticket, call, change, std::nullopt, request.id());
}

void ViewerReviewController::showLineDialog(
    const WorkspaceReviewTicket &ticket, const ReviewLineGeometry &line)
{
    // The dialog gets the caller's ticket, so a line drawn before the binding changed cannot be
    // written to the new one.
    showViewerReviewLineDialog(*this, ticket, line);
}

void ViewerReviewController::showImageCommentDialog(
    const ReviewCommentPresentation &presentation, const std::optional<ReviewComment> &comment)
{
    // Asked for at each opening, because the provider may give a widget at one time and none at
    // another.
    QWidget *parent = dialogParent();
    if (!parent) {
        qWarning("The review controller was given no widget to open the comment dialog over.");
        return;
    }
    showViewerImageCommentDialog(parent, *this, presentation, comment);
}

} // namespace korvane
