#pragma once

#include "model/viewer_project_package.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace korvane {

// A notification of the review inbox: which photo of which cloud project it is about.
struct ReviewNotificationRef
{
    QString id;
    QString projectId;
    QString captureId;

    bool operator==(const ReviewNotificationRef &) const = default;
};

// A project of the cloud library with its latest revision.
struct ReviewLibraryProject
{
    QString projectId;
    QString latestRevisionSha256;

    bool operator==(const ReviewLibraryProject &) const = default;
};

// A fresh library, or one that cannot prove a notification (from the cache, or with a load
// issue).
struct ReviewLibraryLoad
{
    bool fresh = true;
    QList<ReviewLibraryProject> projects{};
};

// What opening a notification reads and does on the page, the inbox and the cloud. Nothing is
// possible by default: no inbox, no cloud service.
class ReviewNotificationPage
{
public:
    virtual ~ReviewNotificationPage();

    virtual bool hasInbox() const { return false; }
    virtual bool hasCloudService() const { return false; }
    virtual std::optional<QString> accountId() const { return std::nullopt; }
    virtual quint64 invitationGeneration() const { return 0; }
    virtual bool isActive() const { return false; } // mounted and not disposing
    virtual bool isBusy() const { return false; }
    virtual bool opensCloudRevision() const { return false; }

    virtual QFuture<QList<ReviewNotificationRef>> refreshInbox();
    virtual QFuture<ReviewLibraryLoad> loadLibrary();
    virtual QFuture<void> openCloudProject(const ReviewLibraryProject &project);
    // The open tab: its cloud owner and project, its package's SHA-256 and its captures.
    virtual std::optional<QString> cloudOwnerId() const { return std::nullopt; }
    virtual std::optional<QString> cloudProjectId() const { return std::nullopt; }
    virtual std::shared_ptr<const ViewerProjectPackage> package() const { return nullptr; }
    virtual bool isArchived(const ViewerCapture &capture) const;
    virtual QFuture<void> selectCapture(const ViewerCapture &capture);
    // Rebuilds with the review panel open and activates the review.
    virtual void showReviewPanel() { }
    virtual void acknowledge(const ReviewNotificationRef &notification) { Q_UNUSED(notification); }
    virtual void showMessage(const QString &text, int milliseconds)
    {
        Q_UNUSED(text);
        Q_UNUSED(milliseconds);
    }
};

// Opens the photo a review notification is about: refreshes the inbox, proves the notification
// against a fresh library, opens the project's latest revision and selects the photo with the
// review panel open, then marks the notification read. A change of account or invitations
// meanwhile stops it silently; any other failure shows "Fotografije iz obvestila ni mogoče
// odpreti. Osveži projekt in poskusi znova." for 4 seconds.
class ReviewNotificationOpening : public QObject
{
public:
    static constexpr int messageMilliseconds = 4000;
    static const QString failureText;

    explicit ReviewNotificationOpening(ReviewNotificationPage &page);

    QFuture<void> open(const ReviewNotificationRef &notification);

private:
    struct Run;
    void refreshed(const std::shared_ptr<Run> &run, const QList<ReviewNotificationRef> &list);
    void libraryLoaded(const std::shared_ptr<Run> &run, const ReviewLibraryLoad &library);
    void projectOpened(const std::shared_ptr<Run> &run);
    void fail(const std::shared_ptr<Run> &run);
    bool isCurrent(const Run &run) const;
    // Runs `next` with the future's value once it ends; a failure fails the run.
    template <typename T, typename Next>
    void after(const std::shared_ptr<Run> &run, QFuture<T> future, Next next);

    ReviewNotificationPage &m_page;
};

// The top bar's badge: the news of shared projects, plus the inbox's indicators while it
// shows them; 0 when the inbox hides its indicators.
int notificationBadgeCount(bool hasInbox, bool showIndicators, int indicatorCount, int teamNews);

} // namespace korvane
