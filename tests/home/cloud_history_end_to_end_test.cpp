// A cloud project's revision history against the real gateway: 120 revisions come in three
// pages, a project of exactly 50 ends with an empty page, a failed page is tried again, and a
// sign-out stops every choice.
#include "cloud/screens/live_cloud_screen_service.h"
#include "cloud/screens/viewer_cloud_history_dialog.h"
#include "support/event_waits.h"
#include "transfer/transfer_machine.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QThreadPool>
#include <QToolButton>

#include <gtest/gtest.h>

namespace korvane::cloud_history_end_to_end_test {
namespace {

using namespace korvane::testing;

// `count` revisions of one project, a minute apart from 2026-01-01 on, except that the last two
// share their time; the head names revision `head` (1-based), older than those after it.
void seedRevisions(TransferMachine &machine, const QString &projectId, int count, int head)
{
    const std::string user = machine.userId.toStdString();
    const std::string project = projectId.toStdString();
    machine.server.sql(
        "INSERT INTO public.korvane_project_backups (user_id, project_id, project_name,"
        " storage_path, revision_key, byte_length, sha256, project_updated_at, created_at)"
        " SELECT $1::uuid, $2::text, 'Hiša', $1 || '/' || $2 || '/' || key || '.korvane', key,"
        " 1000 + g, key, at, at"
        " FROM generate_series(1, $3::int) AS g,"
        " LATERAL (SELECT md5($2 || g::text) || md5(g::text || $2) AS key,"
        " timestamptz '2026-01-01 00:00:00+00' + least(g, $3::int - 1) * interval '1 minute'"
        " AS at) AS row",
        { user, project, std::to_string(count) });
    machine.server.sql(
        "INSERT INTO public.korvane_project_heads (user_id, project_id, backup_id, revision_key,"
        " generation) SELECT user_id, project_id, id, revision_key, 1"
        " FROM public.korvane_project_backups WHERE user_id = $1::uuid AND project_id = $2::text"
        " AND byte_length = 1000 + $3::int",
        { user, project, std::to_string(head) });
}

ViewerCloudProject listedProject(ViewerCloudScreenService &cloud, const QString &projectId)
{
    const ViewerCloudLibrary library = await(cloud.loadLibrary());
    for (const ViewerCloudProject &project : library.projects) {
        if (project.projectId == projectId) {
            return project;
        }
    }
    throw std::runtime_error("the project is not listed");
}

struct ShownHistory
{
    ShownHistory(ViewerCloudScreenService &cloud, const ViewerCloudProject &project)
        : list(cloud, project, {})
    {
        list.resize(640, 480);
        list.show();
    }

    bool loading() const
    {
        return list.findChild<QWidget *>(QStringLiteral("cloud-history-loading"))->isVisible();
    }
    QPushButton *loadMore() const
    {
        return list.findChild<QPushButton *>(QStringLiteral("cloud-history-load-more"));
    }
    // Waits for the page under way.
    bool settled() const
    {
        return runUntil([&] { return !loading(); }, 60000);
    }

    ViewerCloudHistoryList list;
};

QStringList idsOf(const QList<ViewerCloudBackup> &revisions)
{
    QStringList ids;
    for (const ViewerCloudBackup &revision : revisions) {
        ids.append(revision.id);
    }
    return ids;
}

TEST(CloudHistoryEndToEnd, PagesOrderAFailedPageAndASignOut)
{
    TransferMachine machine;
    seedRevisions(machine, QStringLiteral("hisa"), 120, 100);
    seedRevisions(machine, QStringLiteral("vrt"), 50, 50);
    LiveCloudScreenService cloud(*machine.service);

    // Exactly 50: the second page is empty and ends the paging.
    {
        ShownHistory garden(cloud, listedProject(cloud, QStringLiteral("vrt")));
        ASSERT_TRUE(garden.settled());
        EXPECT_EQ(garden.list.revisions().size(), 50);
        ASSERT_TRUE(garden.loadMore()->isVisible());
        garden.loadMore()->click();
        ASSERT_TRUE(garden.settled());
        EXPECT_EQ(garden.list.revisions().size(), 50);
        EXPECT_FALSE(garden.loadMore()->isVisible());
    }

    const ViewerCloudProject house = listedProject(cloud, QStringLiteral("hisa"));
    ASSERT_FALSE(house.backups.isEmpty()) << "the library knows the newest revisions";
    ShownHistory history(cloud, house);
    ASSERT_TRUE(history.settled());
    // The known revisions are among the first page's and are listed once.
    const QStringList first = idsOf(history.list.revisions());
    EXPECT_EQ(first.size(), 50) << "the first page holds the head and the known revisions";
    EXPECT_EQ(QSet<QString>(first.cbegin(), first.cend()).size(), first.size());
    EXPECT_EQ(first.first(), house.latestBackup.id) << "the head first, though others are newer";

    // A failed page keeps the list and offers to try again with the same cursor.
    machine.server.hook("POST", QStringLiteral("rules"),
        TestJson{ { "family", "rpc" }, { "name", "korvane_sync_history_v1" }, { "action", "reply" },
            { "status", 503 }, { "body", TestJson{ { "code", "PT503" }, { "message", "busy" } } },
            { "uses", 1 } });
    history.loadMore()->click();
    ASSERT_TRUE(history.settled());
    auto *error = history.list.findChild<QLabel *>(QStringLiteral("cloud-history-error"));
    EXPECT_TRUE(error->isVisible());
    EXPECT_FALSE(error->text().isEmpty());
    EXPECT_EQ(history.loadMore()->text(), QStringLiteral("Poskusi znova"));
    EXPECT_EQ(idsOf(history.list.revisions()), first);

    history.loadMore()->click();
    ASSERT_TRUE(history.settled());
    EXPECT_FALSE(error->isVisible());
    EXPECT_EQ(history.loadMore()->text(), QStringLiteral("Naloži starejše različice"));
    history.loadMore()->click();
    ASSERT_TRUE(history.settled());
    EXPECT_FALSE(history.loadMore()->isVisible()) << "the short third page ends the paging";

    // Every revision once: the head, then newest first, the two of one time by id descending.
    const QList<ViewerCloudBackup> all = history.list.revisions();
    ASSERT_EQ(all.size(), 120);
    const QStringList allIds = idsOf(all);
    EXPECT_EQ(QSet<QString>(allIds.cbegin(), allIds.cend()).size(), 120);
    EXPECT_EQ(all.first().id, house.latestBackup.id);
    for (qsizetype i = 2; i < all.size(); ++i) {
        const ViewerCloudBackup &newer = all.at(i - 1);
        const ViewerCloudBackup &older = all.at(i);
        const qint64 newerAt = newer.createdAt.microsecondsSinceEpoch;
        const qint64 olderAt = older.createdAt.microsecondsSinceEpoch;
        EXPECT_TRUE(olderAt < newerAt || (olderAt == newerAt && older.id < newer.id)) << i;
    }
    EXPECT_EQ(all.at(1).createdAt, all.at(2).createdAt) << "the last two share their time";

    // Signed out elsewhere: no row can be chosen and no page loaded.
    await(machine.service->signOut());
    ASSERT_TRUE(runUntil([&] { return history.list.isAccountChanged(); }));
    for (QPushButton *open : history.list.findChildren<QPushButton *>()) {
        if (open->objectName().startsWith(QStringLiteral("cloud-revision-open-"))) {
            EXPECT_FALSE(open->isEnabled()) << open->objectName().toStdString();
        }
    }
    for (QToolButton *download : history.list.findChildren<QToolButton *>()) {
        EXPECT_FALSE(download->isEnabled()) << download->objectName().toStdString();
    }
    EXPECT_FALSE(history.loadMore()->isVisible());
}

} // namespace
} // namespace korvane::cloud_history_end_to_end_test
