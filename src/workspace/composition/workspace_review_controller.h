#pragma once

#include "review/review_geometry.h"
#include "review/review_rows.h"
#include "review/review_snapshot.h"
#include "review/viewer_review_binding.h"

#include <QFuture>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

namespace korvane {

struct ViewerCapture;

// A ticket of the review (its binding and the controller's binding generation when taken): a
// write carried by it applies only while nothing changed the binding (another photo shown,
// another account signed in). Compared by identity.
using WorkspaceReviewTicket = std::shared_ptr<const ViewerReviewTicket>;

// How the review shows comments: at all, of every layer or of the one chosen.
struct ReviewCommentDisplay
{
    bool visible = true;
    bool all = false;
    QString layer = QStringLiteral("korvane-review-missing");

    bool operator==(const ReviewCommentDisplay &) const = default;
};

// The page's review controller as the photo area sees it: what the canvas shows of the review
// of the shown capture, the review's modes, and its writes and dialogs. The default is no
// review at all: nothing shown, nothing writable, comments in 16 px and dark grey.
class WorkspaceReviewController
{
public:
    static constexpr double defaultCommentFontSize = 16;
    static constexpr qint64 defaultCommentColor = 0xFF302F34;

    virtual ~WorkspaceReviewController();

    // The signed-in reviewer of the loaded review; none without one.
    virtual std::optional<QString> actorId() const { return std::nullopt; }
    virtual bool placingComment() const { return false; }
    virtual double commentFontSize() const { return defaultCommentFontSize; }
    virtual qint64 commentColor() const { return defaultCommentColor; }
    virtual bool missingVisible() const { return false; }
    virtual bool canWrite() const { return false; }
    virtual bool canEditPresentation() const { return false; }
    // A review write is in flight, or a draft of the current review is open.
    virtual bool hasPendingInteraction() const { return false; }

    // The loaded review when it belongs to the current binding and account; none by default.
    virtual std::optional<ReviewSnapshot> snapshot() const { return std::nullopt; }
    virtual ReviewCommentDisplay commentDisplay() const { return {}; }
    // Switches the review on and loads it for the page's binding.
    virtual void activate() { }
    // Drops the loaded review, its tickets and modes, and shows `message` instead.
    virtual void invalidate(const QString &message) { Q_UNUSED(message); }
    // Reloads when the page's binding no longer matches the loaded one.
    virtual void sync() { }
    // The app entered or left the foreground: the polling follows.
    virtual void setForeground(bool foreground) { Q_UNUSED(foreground); }
    // The page's end: no poll, load or write applies any more.
    virtual void dispose() { }

    // What the canvas draws of the review of `capture`: the requests and comments shown, and
    // the document lines hidden (`pageHidden`, the lines the user hid, plus the lines an open
    // request is drawn in place of).
    virtual QList<MissingMeasurementRequest> visibleRequests(const ViewerCapture &capture) const;
    virtual QList<ReviewComment> visibleComments(const ViewerCapture &capture) const;
    virtual QSet<QString> hiddenLineIds(
        const ViewerCapture &capture, const QSet<QString> &pageHidden) const
    {
        Q_UNUSED(capture);
        return pageHidden;
    }

    // A ticket of the current binding, none while writing is not allowed.
    virtual std::optional<WorkspaceReviewTicket> freeze() { return std::nullopt; }
    virtual bool isCurrent(const WorkspaceReviewTicket &ticket) const
    {
        Q_UNUSED(ticket);
        return false;
    }

    virtual void setPlacingComment(bool placing) { Q_UNUSED(placing); }
    virtual void setMissingVisible(bool visible) { Q_UNUSED(visible); }
    virtual void setDrawing(bool drawing) { Q_UNUSED(drawing); }
    virtual void setCommentStyle(double fontSize, qint64 color)
    {
        Q_UNUSED(fontSize);
        Q_UNUSED(color);
    }

    // The writes of the canvas's callbacks; each yields true only for a confirmed write (false
    // by default: nothing written).
    virtual QFuture<bool> updateComment(const WorkspaceReviewTicket &ticket,
        const ReviewComment &comment, const ReviewCommentPresentation &presentation);
    virtual QFuture<bool> withdrawComment(
        const WorkspaceReviewTicket &ticket, const ReviewComment &comment);
    virtual QFuture<bool> withdrawLine(
        const WorkspaceReviewTicket &ticket, const MissingMeasurementRequest &request);
    virtual QFuture<bool> updateMissingGeometry(const WorkspaceReviewTicket &ticket,
        const MissingMeasurementRequest &request, const ReviewLineGeometry &geometry);

    // The dialogs: the new missing-measurement request for a drawn line, and the text of an
    // image comment (a new one without `comment`).
    virtual void showLineDialog(const WorkspaceReviewTicket &ticket, const ReviewLineGeometry &line)
    {
        Q_UNUSED(ticket);
        Q_UNUSED(line);
    }
    virtual void showImageCommentDialog(
        const ReviewCommentPresentation &presentation, const std::optional<ReviewComment> &comment)
    {
        Q_UNUSED(presentation);
        Q_UNUSED(comment);
    }
};

} // namespace korvane
