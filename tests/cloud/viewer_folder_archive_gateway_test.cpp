/*
 * Runs the folder archive gateway against scripted HTTP replies and checks both what it sends and
 * what it makes of the answer. A test sets the reply for a route, calls the gateway, and turns the
 * future into one text with `outcomeOf`, where empty means success. Loading is checked for real
 * snapshots, for the placeholder and for refusals, and changing for the confirmation that the
 * returned snapshot has to give. The request body is compared too, also in the rows that fail.
 */
#include "cloud/viewer_folder_archive_gateway.h"
#include "cloud/viewer_team_exception.h"
#include "cloud_project_gateway_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace korvane::viewer_folder_archive_gateway_test {
namespace {

using namespace korvane::testing;

const QString kList = u"POST /rest/v1/rpc/korvane_folder_archive_list"_qs;
const QString kSet = u"POST /rest/v1/rpc/korvane_folder_archive_set"_qs;

// The time has a fraction and a numeric offset, a form the gateway has to read as well as a plain
// "Z". The record's revision 'b' differs from the snapshot's default 'a', so one cannot pass for
// the other.
Json archiveRecord(const char *folderId)
{
    return Json{ { "folderId", folderId }, { "archivedAt", "2026-03-01T10:00:00.5+00:00" },
        { "revisionKey", digestOf('b').toStdString() } };
}

Json archiveSnapshot(Json records, char revision = 'a')
{
    return Json{ { "ownerId", kOwnerId.toStdString() }, { "projectId", "p1" },
        { "revisionKey", digestOf(revision).toStdString() }, { "records", std::move(records) } };
}

struct ArchiveFixture : CloudServiceFixture
{
    // Made from the service of the base fixture, which is constructed before this member. It must
    // not be called once a test has reset that service.
    ViewerFolderArchiveGateway gateway{ *service };

    ArchiveFixture() { signInAs(); }

    void answer(const QString &route, BackendHttpReply reply)
    {
        // The reply is captured by value, so the handler outlives the argument and gives the same
        // answer to each request.
        http->routes.insert(route, [reply](const BackendHttpRequest &) { return reply; });
    }
};

// The failure's message, "team:<kind>" for a guarded-path failure, or empty when it passed.
template <typename T>
QString outcomeOf(QFuture<T> future)
{
    // Only these two kinds of failure become text; another exception leaves the function and fails
    // the test. The future is a shared handle, so the caller can still read the result from its
    // own copy.
    try {
        await(future);
    } catch (const ViewerTeamException &failure) {
        return u"team:"_qs + QString::number(int(failure.failure()));
    } catch (const FormatException &failure) {
        return failure.message();
    }
    return {};
}

TEST(ViewerFolderArchiveGateway, LoadsTheProjectsSnapshotOrThePlaceholder)
{
    const QString permission =
        u"team:"_qs + QString::number(int(ViewerTeamFailure::permissionDenied));
    // A missing procedure and a backend that is down are no failures: the outcome is empty and the
    // snapshot is marked unavailable. A refusal for lack of permission is a failure, and so is a
    // reply with the wrong shape, owner or project.
    const struct
    {
        const char *name;
        BackendHttpReply reply;
        QString outcome;
        bool available;
    } rows[] = {
        { "snapshot",
            jsonReply(
                200, archiveSnapshot(Json::array({ archiveRecord("f1"), archiveRecord("f2") }))),
            {}, true },
        { "missing procedure", restRefusal(404, "PGRST202"), {}, false },
        { "backend down", restRefusal(503, "503"), {}, false },
        { "not allowed", restRefusal(403, "42501"), permission, false },
        { "not an object", jsonReply(200, Json::array()), u"Missing folder archive snapshot."_qs,
            false },
        { "another project",
            jsonReply(200,
                [] {
                    Json s = archiveSnapshot(Json::array());
                    s["projectId"] = "p2";
                    return s;
                }()),
            u"Folder archive scope changed."_qs, false },
        { "another owner",
            jsonReply(200,
                [] {
                    Json s = archiveSnapshot(Json::array());
                    s["ownerId"] = kOtherOwnerId.toStdString();
                    return s;
                }()),
            u"Folder archive scope changed."_qs, false },
        { "same folder twice",
            jsonReply(
                200, archiveSnapshot(Json::array({ archiveRecord("f1"), archiveRecord("f1") }))),
            u"Duplicate folder archive record."_qs, false },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ArchiveFixture cloud;
        cloud.answer(kList, row.reply);
        QFuture<ViewerFolderArchiveSnapshot> loading =
            cloud.gateway.loadProjectArchives(kOwnerId, u"p1"_qs);
        EXPECT_EQ(outcomeOf(loading), row.outcome);
        // A failed future has no result to read, so the snapshot is looked at only in the rows
        // that pass.
        if (row.outcome.isEmpty()) {
            const ViewerFolderArchiveSnapshot snapshot = loading.result();
            EXPECT_EQ(snapshot.available, row.available);
            // The placeholder also carries the owner and project that were asked for, but no
            // folders and no revision key.
            EXPECT_EQ(snapshot.ownerId, kOwnerId);
            EXPECT_EQ(snapshot.projectId, u"p1"_qs);
            EXPECT_EQ(snapshot.archivedFolderIds().size(), row.available ? 2 : 0);
            EXPECT_EQ(snapshot.revisionKey.has_value(), row.available);
        }
        // Without a team the key is still sent, with null as its value. Whole objects are
        // compared, so a missing or an additional key fails the test.
        EXPECT_EQ(cloud.lastBody(kList),
            (Json{ { "p_owner_id", kOwnerId.toStdString() }, { "p_project_id", "p1" },
                { "p_team_id", nullptr } }));
    }
}

TEST(ViewerFolderArchiveGateway, ATeamProjectIsAskedForWithItsTeam)
{
    ArchiveFixture cloud;
    cloud.answer(kList, jsonReply(200, archiveSnapshot(Json::array())));
    await(cloud.gateway.loadProjectArchives(kOwnerId, u"p1"_qs, u"team-1"_qs));
    EXPECT_EQ(cloud.lastBody(kList)["p_team_id"], "team-1");
}

// A load still waiting when the cloud service goes (the program closing) ends cancelled.
TEST(ViewerFolderArchiveGateway, ALoadCutShortByTheServiceGoingEndsCancelled)
{
    ArchiveFixture f;
    f.answer(kList, jsonReply(200, archiveSnapshot(Json::array())));
    // Set before the load, so that its request is still waiting for the reply when the service is
    // destroyed.
    f.http->deferReplies = true;
    const QFuture<ViewerFolderArchiveSnapshot> load =
        f.gateway.loadProjectArchives(kOwnerId, u"p1"_qs, std::nullopt);
    f.service.reset();
    settle();
    // The future has to finish as well as be cancelled, or whoever waits for it would wait for
    // ever.
    EXPECT_TRUE(load.isFinished());
    EXPECT_TRUE(load.isCanceled());
}

TEST(ViewerFolderArchiveGateway, AChangeCountsOnlyWhenTheSnapshotConfirmsIt)
{
    const QString notConfirmed = u"Folder archive update was not confirmed."_qs;
    const QString conflict = u"team:"_qs + QString::number(int(ViewerTeamFailure::conflict));
    // Each call sends revision 'a'. A change passes only when the snapshot comes back under that
    // same 'a' and lists the folder exactly when it was to be archived: the row answered with 'c'
    // lists "f1" and still fails. A 409 is reported as a conflict, not as an unconfirmed change.
    const struct
    {
        const char *name;
        bool archived;
        BackendHttpReply reply;
        QString outcome;
    } rows[] = {
        { "archived", true, jsonReply(200, archiveSnapshot(Json::array({ archiveRecord("f1") }))),
            {} },
        { "restored", false, jsonReply(200, archiveSnapshot(Json::array())), {} },
        { "archived but not listed", true, jsonReply(200, archiveSnapshot(Json::array())),
            notConfirmed },
        { "restored but still listed", false,
            jsonReply(200, archiveSnapshot(Json::array({ archiveRecord("f1") }))), notConfirmed },
        { "under another revision", true,
            jsonReply(200, archiveSnapshot(Json::array({ archiveRecord("f1") }), 'c')),
            notConfirmed },
        { "revision moved", true, restRefusal(409, "40001"), conflict },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ArchiveFixture cloud;
        cloud.answer(kSet, row.reply);
        EXPECT_EQ(outcomeOf(cloud.gateway.setArchived(
                      row.archived, digestOf('a'), u"f1"_qs, kOwnerId, u"p1"_qs)),
            row.outcome);
        // The expected revision goes along with the change, which lets the backend refuse it when
        // the project has moved on.
        EXPECT_EQ(cloud.lastBody(kSet),
            (Json{ { "p_owner_id", kOwnerId.toStdString() }, { "p_project_id", "p1" },
                { "p_folder_id", "f1" }, { "p_archived", row.archived },
                { "p_expected_revision_key", digestOf('a').toStdString() } }));
    }
}

} // namespace
} // namespace korvane::viewer_folder_archive_gateway_test
