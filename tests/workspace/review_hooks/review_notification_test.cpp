/*
 * Follows the opening of a review notification from the inbox to the photo, against a page whose
 * state is plain members. The steps that act on the page, and its messages, write to one log, so
 * comparing the log checks both what happened and in which order. A hook in the inbox refresh lets
 * a test change the account or the invitations while an opening is under way.
 */
#include "workspace/review_hooks/review_notification_opening.h"

#include "workspace/fake_workspace_page.h"
#include "workspace/review_hooks/review_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace korvane {
namespace {

using namespace korvane::testing;

// The capture and project ids match the package and the library below, so an unchanged page leads
// to the photo.
const ReviewNotificationRef kNotification{ u"n1"_s, u"Project-1"_s, u"a"_s };

// A signed-in page with an inbox listing the notification and a fresh library; opening the
// project shows its latest revision.
class NotificationPage : public ReviewNotificationPage
{
public:
    std::optional<QString> account = kOwner;
    quint64 invitations = 0;
    QList<ReviewNotificationRef> inbox = { kNotification };
    ReviewLibraryLoad library{ true, { { u"Project-1"_s, kSha } } };
    std::shared_ptr<ViewerProjectPackage> opened = reviewPackage({ reviewCapture(u"a"_s) });
    // Stays null until a project is opened, and then points to the package in opened.
    std::shared_ptr<const ViewerProjectPackage> shown;
    std::function<void()> whileRefreshing;
    QStringList log;

    bool hasInbox() const override { return true; }
    bool hasCloudService() const override { return true; }
    std::optional<QString> accountId() const override { return account; }
    quint64 invitationGeneration() const override { return invitations; }
    bool isActive() const override { return true; }
    QFuture<QList<ReviewNotificationRef>> refreshInbox() override
    {
        // Runs inside the refresh, after the opening has begun but before it has the inbox, which
        // is the moment a change of account must be noticed.
        if (whileRefreshing) {
            whileRefreshing();
        }
        return QtFuture::makeReadyFuture(inbox);
    }
    QFuture<ReviewLibraryLoad> loadLibrary() override { return QtFuture::makeReadyFuture(library); }
    QFuture<void> openCloudProject(const ReviewLibraryProject &project) override
    {
        log.append(u"open "_s + project.projectId);
        // Set before the future is returned, so the new package is in place as soon as the opening
        // goes on.
        shown = opened;
        return QtFuture::makeReadyFuture();
    }
    std::optional<QString> cloudOwnerId() const override { return kOwner; }
    std::optional<QString> cloudProjectId() const override { return u"Project-1"_s; }
    std::shared_ptr<const ViewerProjectPackage> package() const override { return shown; }
    QFuture<void> selectCapture(const ViewerCapture &capture) override
    {
        log.append(u"select "_s + capture.capture.id);
        return QtFuture::makeReadyFuture();
    }
    void showReviewPanel() override { log.append(u"panel"_s); }
    void acknowledge(const ReviewNotificationRef &notification) override
    {
        log.append(u"read "_s + notification.id);
    }
    void showMessage(const QString &text, int milliseconds) override
    {
        // The duration becomes part of the log entry, so a wrong display time fails the comparison
        // as well.
        log.append(text + u" ("_s + QString::number(milliseconds) + u")"_s);
    }
};

// The change is applied to a page that would otherwise succeed, and the log is the complete list
// of expected steps.
struct OpeningCase
{
    const char *name;
    std::function<void(NotificationPage &)> change;
    QStringList log;
};

TEST(ReviewNotificationOpening, OpensThePhotoOrSaysWhyNot)
{
    const QString failed =
        u"Fotografije iz obvestila ni mogoče odpreti. Osveži projekt in poskusi znova. (4000)"_s;
    // The rows separate two kinds of stop. A notification, project or capture that cannot be
    // found, or a library that is not fresh, ends in the message. A changed account, new
    // invitations or another revision ends without one. The log also shows how far it got: a
    // missing capture is noticed only after the project was opened.
    const QList<OpeningCase> cases = {
        { "the photo opens with the panel and is marked read", [](NotificationPage &) {},
            { u"open Project-1"_s, u"select a"_s, u"panel"_s, u"read n1"_s } },
        { "a missing capture", [](NotificationPage &p) { p.opened = reviewPackage({}); },
            { u"open Project-1"_s, failed } },
        { "a notification no longer listed", [](NotificationPage &p) { p.inbox.clear(); },
            { failed } },
        { "a library from the cache", [](NotificationPage &p) { p.library.fresh = false; },
            { failed } },
        { "a project the library lacks", [](NotificationPage &p) { p.library.projects.clear(); },
            { failed } },
        { "an older revision opened stops silently",
            [](NotificationPage &p) { p.opened->sha256 = kOlderSha; }, { u"open Project-1"_s } },
        { "another account signing in stops silently",
            [](NotificationPage &p) { p.whileRefreshing = [&p] { p.account = kMember; }; }, {} },
        { "new invitations stop it silently",
            [](NotificationPage &p) { p.whileRefreshing = [&p] { ++p.invitations; }; }, {} },
    };
    for (const OpeningCase &c : cases) {
        SCOPED_TRACE(c.name);
        NotificationPage page;
        // The hooks capture the page by reference and are stored in that same page, so the
        // reference holds as long as they do.
        c.change(page);
        ReviewNotificationOpening opening(page);
        QFuture<void> done = opening.open(kNotification);
        // The wait is bounded, so an opening that never finishes is reported by the next check
        // instead of hanging the run.
        runUntil([&done] { return done.isFinished(); }, 2000);
        EXPECT_TRUE(done.isFinished());
        EXPECT_EQ(page.log, c.log);
    }
}

TEST(ReviewNotificationOpening, TheBadgeCountsNewsAndIndicators)
{
    // The first flag decides whether the 5 is added to the 2: off gives 2, on gives 5 + 2 = 7.
    // With the second flag off the result is 0, whatever the counts are.
    EXPECT_EQ(notificationBadgeCount(false, true, 5, 2), 2);
    EXPECT_EQ(notificationBadgeCount(true, true, 5, 2), 7);
    EXPECT_EQ(notificationBadgeCount(true, false, 5, 2), 0);
}

} // namespace
} // namespace korvane
