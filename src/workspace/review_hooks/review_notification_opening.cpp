/*
 * Carries one notification through a chain of asynchronous page calls: refresh the inbox, load the
 * library, open the project, select the capture. A shared Run holds the notification, the account
 * and invitation generation of the start, and the promise behind the caller's future. after()
 * links the steps and lets the next one run only while the run is current. The page's base class
 * supplies answers that do nothing.
 */
#include "workspace/review_hooks/review_notification_opening.h"

#include "base/when_finished.h"

#include <QPromise>

#include <algorithm>

namespace korvane {

using namespace Qt::StringLiterals;

const QString ReviewNotificationOpening::failureText =
    u"Fotografije iz obvestila ni mogoče odpreti. Osveži projekt in poskusi znova."_s;

ReviewNotificationPage::~ReviewNotificationPage() = default;

QFuture<QList<ReviewNotificationRef>> ReviewNotificationPage::refreshInbox()
{
    return QtFuture::makeReadyFuture(QList<ReviewNotificationRef>());
}

QFuture<ReviewLibraryLoad> ReviewNotificationPage::loadLibrary()
{
    // Not fresh, so that libraryLoaded fails the run when there is no library to load.
    return QtFuture::makeReadyFuture(ReviewLibraryLoad{ .fresh = false });
}

QFuture<void> ReviewNotificationPage::openCloudProject(const ReviewLibraryProject &project)
{
    Q_UNUSED(project);
    return QtFuture::makeReadyFuture();
}

bool ReviewNotificationPage::isArchived(const ViewerCapture &capture) const
{
    Q_UNUSED(capture);
    return false;
}

QFuture<void> ReviewNotificationPage::selectCapture(const ViewerCapture &capture)
{
    Q_UNUSED(capture);
    return QtFuture::makeReadyFuture();
}

// One opening: what it started with, and where it ends.
struct ReviewNotificationOpening::Run
{
    ReviewNotificationRef notification;
    std::optional<QString> accountId;
    quint64 invitations = 0;
    std::optional<ReviewLibraryProject> project;
    // A QPromise destroyed before finish() cancels its future, so a caller is released even when
    // the run is dropped midway.
    QPromise<void> done;
};

ReviewNotificationOpening::ReviewNotificationOpening(ReviewNotificationPage &page)
    : m_page(page)
{
}

bool ReviewNotificationOpening::isCurrent(const Run &run) const
{
    return m_page.isActive() && m_page.accountId() == run.accountId
        && m_page.invitationGeneration() == run.invitations;
}

// The callback copies the shared pointer and so keeps the run alive. The order matters:
// waitForFinished rethrows an exception held by the future, which leads to fail(); cancellation
// and staleness come next, and only then is the value read, since a cancelled future may have
// none. For a void future, `next` is called without an argument.
template <typename T, typename Next>
void ReviewNotificationOpening::after(const std::shared_ptr<Run> &run, QFuture<T> future, Next next)
{
    whenFinished(this, std::move(future), [this, run, next](QFuture<T> finished) mutable {
        try {
            finished.waitForFinished();
        } catch (...) {
            fail(run);
            return;
        }
        if (finished.isCanceled() || !isCurrent(*run)) {
            run->done.finish(); // a stale request stops silently
            return;
        }
        if constexpr (std::is_void_v<T>) {
            next();
        } else {
            next(finished.result());
        }
    });
}

QFuture<void> ReviewNotificationOpening::open(const ReviewNotificationRef &notification)
{
    auto run = std::make_shared<Run>();
    run->done.start();
    QFuture<void> done = run->done.future();
    // An unmet condition gives a finished future and no message.
    if (!m_page.hasInbox() || !m_page.hasCloudService() || !m_page.accountId() || m_page.isBusy()
        || m_page.opensCloudRevision()) {
        run->done.finish();
        return done;
    }
    // Taken before the first request goes out, so that a change during it is noticed by isCurrent.
    run->notification = notification;
    run->accountId = m_page.accountId();
    run->invitations = m_page.invitationGeneration();
    after(run, m_page.refreshInbox(),
        [this, run](const QList<ReviewNotificationRef> &list) { refreshed(run, list); });
    return done;
}

void ReviewNotificationOpening::refreshed(
    const std::shared_ptr<Run> &run, const QList<ReviewNotificationRef> &list)
{
    // Only the id is compared; the run goes on with the project and capture ids it was given, not
    // those of the refreshed entry.
    const bool listed = std::any_of(list.cbegin(), list.cend(),
        [&](const ReviewNotificationRef &item) { return item.id == run->notification.id; });
    if (!listed) {
        fail(run);
        return;
    }
    after(run, m_page.loadLibrary(),
        [this, run](const ReviewLibraryLoad &library) { libraryLoaded(run, library); });
}

void ReviewNotificationOpening::libraryLoaded(
    const std::shared_ptr<Run> &run, const ReviewLibraryLoad &library)
{
    // There is no break, so of two entries with the same project id the last one wins.
    for (const ReviewLibraryProject &project : library.projects) {
        if (project.projectId == run->notification.projectId) {
            run->project = project;
        }
    }
    if (!library.fresh || !run->project) {
        fail(run);
        return;
    }
    after(run, m_page.openCloudProject(*run->project), [this, run] { projectOpened(run); });
}

void ReviewNotificationOpening::projectOpened(const std::shared_ptr<Run> &run)
{
    const std::shared_ptr<const ViewerProjectPackage> package = m_page.package();
    // A tab that shows something else ends the run without a message. The owner must be the
    // account that started the run, so a project owned by another account does not pass.
    // run->project is set here, because libraryLoaded fails without it.
    if (m_page.cloudOwnerId() != run->accountId
        || m_page.cloudProjectId() != run->notification.projectId || !package
        || package->sha256.toLower() != run->project->latestRevisionSha256.toLower()) {
        run->done.finish();
        return;
    }
    const ViewerCapture *capture = package->captureById(run->notification.captureId);
    if (!capture || m_page.isArchived(*capture)) {
        fail(run);
        return;
    }
    after(run, m_page.selectCapture(*capture), [this, run] {
        m_page.showReviewPanel();
        // Tested again because showReviewPanel runs page code after the check in after().
        if (isCurrent(*run)) {
            m_page.acknowledge(run->notification);
        }
        run->done.finish();
    });
}

// A failure reaches the user only as the message; the future finishes normally, and a stale run
// shows nothing.
void ReviewNotificationOpening::fail(const std::shared_ptr<Run> &run)
{
    if (isCurrent(*run)) {
        m_page.showMessage(failureText, messageMilliseconds);
    }
    run->done.finish();
}

// With 3 indicators and 2 news: 2 without an inbox, 5 with one, and 0 while its indicators are
// hidden, so the news disappear as well.
int notificationBadgeCount(bool hasInbox, bool showIndicators, int indicatorCount, int teamNews)
{
    if (!hasInbox) {
        return teamNews;
    }
    return showIndicators ? indicatorCount + teamNews : 0;
}

} // namespace korvane
