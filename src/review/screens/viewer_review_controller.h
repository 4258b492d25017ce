#pragma once

#include "review/screens/viewer_inbox_timer.h"
#include "review/viewer_review_binding.h"
#include "workspace/composition/workspace_review_controller.h"

#include <QFuture>
#include <QMetaObject>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace korvane {

class ReviewEditingGateway;

// The review of the one capture the workspace shows. It asks the page for the current binding
// each time and drops every result that no longer belongs to it: a load holds the read only
// while its ticket is current, its number is the latest and no write runs; a write's reply
// applies only while its ticket is current. It loads through the binding's gateway, polls (5 s
// in the foreground, 120 s behind, timed from the end of the previous cycle), writes
// optimistically and then takes the server's row, and keeps the review's display settings.
// The page owns one for its whole life (through the workspace's review hooks) and rebuilds on
// every `changed`; the review panel and the comment dialogs work on it. UI thread only.
class ViewerReviewController : public QObject, public WorkspaceReviewController
{
    Q_OBJECT

public:
    using BindingProvider = std::function<std::optional<ViewerReviewBinding>()>;
    using WritesAllowed = std::function<bool()>;
    using DialogParent = std::function<QWidget *()>;

    static constexpr std::chrono::milliseconds foregroundPoll{ 5000 };
    static constexpr std::chrono::milliseconds backgroundPoll{ 120000 };
    static constexpr std::chrono::milliseconds loadLimit{ 8000 };
    static constexpr std::chrono::milliseconds writeLimit{ 15000 };
    // The font sizes an image comment's presentation accepts.
    static constexpr double minFontSize = 10;
    static constexpr double maxFontSize = 36;

    static const QString noBindingText;
    static const QString accountChangedText;
    static const QString loadFailedText;
    static const QString writeFailedText;
    static const QString ownAuthorName; // the author of an optimistic row

    ViewerReviewController(BindingProvider bindings, WritesAllowed writesAllowed,
        ViewerInboxTimerStart timers = {}, QObject *parent = nullptr);
    ~ViewerReviewController() override;

    // The widget whose window the image comment dialogs cover; without one (or while it gives
    // none) the controller opens no dialog, which would be a window of its own.
    void setDialogParent(DialogParent parent) { m_dialogParent = std::move(parent); }
    QWidget *dialogParent() const;

    // What the canvas and panel read.
    std::optional<QString> actorId() const override;
    bool placingComment() const override { return m_placingComment; }
    double commentFontSize() const override { return m_commentFontSize; }
    qint64 commentColor() const override { return m_commentColor; }
    bool missingVisible() const override { return m_missingVisible; }
    bool canWrite() const override;
    bool canEditPresentation() const override;
    bool hasPendingInteraction() const override { return m_writing || hasOpenDraft(); }
    std::optional<ReviewSnapshot> snapshot() const override;
    ReviewCommentDisplay commentDisplay() const override;
    bool hasOpenDraft() const;
    bool commentsVisible() const { return m_commentsVisible; }
    bool showAllLayers() const { return m_showAllLayers; }
    const QString &commentLayerId() const { return m_commentLayerId; }
    bool isLoading() const { return m_loading; }
    bool isWriting() const { return m_writing; }
    bool isActive() const { return m_active; }
    const std::optional<QString> &message() const { return m_message; }

    // Lifecycle and refresh.
    void activate() override;
    QFuture<void> refresh();
    void setForeground(bool foreground) override;
    void sync() override;
    void invalidate(const QString &message) override { invalidateWith(message); }
    void invalidateWith(const std::optional<QString> &message);
    void dispose() override;

    // Tickets and drafts.
    std::optional<WorkspaceReviewTicket> freeze() override;
    bool isCurrent(const WorkspaceReviewTicket &ticket) const override;
    void beginDraft(const WorkspaceReviewTicket &ticket);
    void endDraft(const WorkspaceReviewTicket &ticket);

    // Display settings; each notifies.
    void setCommentStyle(double fontSize, qint64 color) override
    {
        setCommentStyleOf(fontSize, color);
    }
    // A size that is not finite keeps the current one; sizes are clamped to 10..36.
    void setCommentStyleOf(std::optional<double> fontSize, std::optional<qint64> color);
    void setCommentDisplay(
        std::optional<bool> all, std::optional<QString> layer, std::optional<bool> visible);
    void setPlacingComment(bool placing) override;
    void setMissingVisible(bool visible) override;
    void setDrawing(bool drawing) override;

    // Writes: each yields true only for a confirmed write.
    QFuture<bool> addComment(const WorkspaceReviewTicket &ticket, const QString &layerId,
        const QString &body,
        const std::optional<ReviewCommentPresentation> &presentation = std::nullopt);
    QFuture<bool> updateComment(const WorkspaceReviewTicket &ticket, const ReviewComment &comment,
        const QString &body, const ReviewCommentPresentation &presentation);
    QFuture<bool> updateComment(const WorkspaceReviewTicket &ticket, const ReviewComment &comment,
        const ReviewCommentPresentation &presentation) override;
    QFuture<bool> withdrawComment(
        const WorkspaceReviewTicket &ticket, const ReviewComment &comment) override;
    QFuture<bool> addLine(const WorkspaceReviewTicket &ticket, const ReviewLineGeometry &geometry);
    QFuture<bool> updateMissingGeometry(const WorkspaceReviewTicket &ticket,
        const MissingMeasurementRequest &request, const ReviewLineGeometry &geometry) override;
    QFuture<bool> withdrawLine(
        const WorkspaceReviewTicket &ticket, const MissingMeasurementRequest &request) override;

    // The canvas's dialogs.
    void showLineDialog(
        const WorkspaceReviewTicket &ticket, const ReviewLineGeometry &line) override;
    void showImageCommentDialog(const ReviewCommentPresentation &presentation,
        const std::optional<ReviewComment> &comment) override;

Q_SIGNALS:
    void changed();

private:
    struct Load;
    struct Write;
    using GatewayCall = std::function<QFuture<ReviewSnapshot>(ReviewGateway &gateway)>;
    using OptimisticChange = std::function<ReviewSnapshot(const ReviewSnapshot &snapshot)>;

    void notify();
    std::optional<ViewerReviewBinding> currentBinding() const;
    static bool isBound(const ViewerReviewBinding &binding);
    void cancelTimer() { m_timer.reset(); }
    void scheduleRefresh();
    WorkspaceReviewTicket takeTicket(const ViewerReviewBinding &binding) const;
    template <typename T>
    QFuture<T> limited(QFuture<T> future, std::chrono::milliseconds limit);

    // The load, in its steps.
    QFuture<void> loadReview();
    void followAccount(ReviewGateway &gateway);
    bool holdsRead(const Load &load) const;
    void loadAfterRegistration(const std::shared_ptr<Load> &load);
    void loaded(const std::shared_ptr<Load> &load, const ReviewSnapshot &snapshot);
    void loadFailed(const std::shared_ptr<Load> &load, std::exception_ptr failure);
    void endLoad(const std::shared_ptr<Load> &load);
    QFuture<ReviewSnapshot> registerContexts(const Load &load);

    // The write protocol.
    QFuture<bool> write(const WorkspaceReviewTicket &ticket, GatewayCall call,
        OptimisticChange change, std::optional<QString> commentId,
        std::optional<QString> requestId);
    void writeAnswered(const std::shared_ptr<Write> &write, QFuture<ReviewSnapshot> answer);
    void endWrite(const std::shared_ptr<Write> &write, bool confirmed);
    ReviewEditingGateway *editingGateway(const ViewerReviewBinding &binding) const;

    BindingProvider m_bindings;
    WritesAllowed m_writesAllowed;
    ViewerInboxTimerStart m_timers;
    DialogParent m_dialogParent;

    std::optional<ViewerReviewBinding> m_binding;
    std::optional<ReviewSnapshot> m_snapshot;
    std::optional<QString> m_message;
    bool m_active = false;
    bool m_foreground = true;
    bool m_refreshing = false;
    bool m_refreshPending = false;
    bool m_loading = false;
    bool m_writing = false;
    bool m_disposed = false;
    quint64 m_bindingGeneration = 0;
    quint64 m_loadSequence = 0;
    bool m_missingVisible = false;
    bool m_placingComment = false;
    double m_commentFontSize = defaultCommentFontSize;
    qint64 m_commentColor = defaultCommentColor;
    bool m_commentsVisible = true;
    bool m_showAllLayers = false;
    QString m_commentLayerId = QStringLiteral("korvane-review-missing");
    QList<WorkspaceReviewTicket> m_draftTickets;
    std::shared_ptr<void> m_timer;
    QMetaObject::Connection m_accountEvents;
};

// A new id of a comment or request: a random version-4 UUID from the secure source.
QString newViewerReviewId();

} // namespace korvane
