/*
 * Checks the lifecycle rows of projects from decoding to the cache on disk. Rows are built as
 * JSON, decoded for one owner, merged by generation and applied to a library, where they hide,
 * archive or bring back projects. The cache tests then merge rows through a file that several
 * processes may share. For that, the test program starts itself again as a second window and hands
 * it the cache root in an environment variable, so the test for that window does nothing in a
 * normal run.
 */
#include "cloud_library_fixture.h"

#include "base/files.h"

#include "cloud/library/viewer_cloud_library.h"
#include "cloud/library/viewer_cloud_load_scope.h"
#include "cloud/library/viewer_lifecycle_cache.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <functional>

namespace korvane {
namespace {

using namespace korvane::testing;

// Set only for the child process; its absence tells the second window's test that it was not
// started as one.
const char *const kChildRootVariable = "KORVANE_TEST_LIFECYCLE_ROOT";

// Holds just the fields of a plain project: no name, no trash dates and no archived folders, which
// are all optional. The head generation starts at 1, the lowest value accepted.
Json lifecycleRow(const QString &projectId, qint64 lifecycle, qint64 head = 1, char revision = 'a')
{
    Json row = Json::object();
    row["ownerId"] = jsonString(kOwnerId);
    row["projectId"] = jsonString(projectId);
    row["revisionKey"] = jsonString(digestOf(revision));
    row["headGeneration"] = head;
    row["lifecycleGeneration"] = lifecycle;
    row["archived"] = false;
    return row;
}

ViewerProjectLifecycle lifecycleOf(const Json &row)
{
    return ViewerProjectLifecycle::decode(row, kOwnerId);
}

// An empty text means that the read passed. Only FormatException is caught, so a failure of
// another kind ends the test.
QString failureOf(const std::function<void()> &read)
{
    try {
        read();
    } catch (const FormatException &failure) {
        return failure.message();
    }
    return {};
}

TEST(ViewerProjectLifecycle, ReadsEveryRuleAsOneFailure)
{
    const QString refused = QStringLiteral("Project lifecycle metadata is invalid or foreign.");
    // All refusals share one text, so a row shows that its change is refused but not by which
    // rule. Trash dates come as a pair, with the deadline later than the trashing. A generation
    // has to be a JSON integer: 2.0 is refused although its value is whole.
    const struct
    {
        const char *name;
        std::function<void(Json &)> change;
        bool accepted;
    } rows[] = {
        { "plain", [](Json &) {}, true },
        { "trashed",
            [](Json &r) {
                r["trashedAt"] = "2026-03-01T10:00:00Z";
                r["restoreBefore"] = "2026-03-31T10:00:00Z";
            },
            true },
        { "trashed without deadline", [](Json &r) { r["trashedAt"] = "2026-03-01T10:00:00Z"; },
            false },
        { "deadline equal",
            [](Json &r) {
                // The two times are equal, which leaves no time to restore, so the row is refused.
                r["trashedAt"] = "2026-03-01T10:00:00Z";
                r["restoreBefore"] = "2026-03-01T10:00:00Z";
            },
            false },
        { "repeated folder",
            [](Json &r) {
                r["archivedFolderIds"] = Json::array({ "f", "f" });
            },
            false },
        { "folder of 161",
            [](Json &r) { r["archivedFolderIds"] = Json::array({ std::string(161, 'f') }); },
            false },
        { "folder of 160",
            [](Json &r) { r["archivedFolderIds"] = Json::array({ std::string(160, 'f') }); },
            true },
        { "head generation 2.0", [](Json &r) { r["headGeneration"] = 2.0; }, false },
        { "head generation 0", [](Json &r) { r["headGeneration"] = 0; }, false },
        { "foreign", [](Json &r) { r["ownerId"] = jsonString(kOtherOwnerId); }, false },
        { "blank name", [](Json &r) { r["projectName"] = " "; }, false },
        { "name of 240", [](Json &r) { r["projectName"] = std::string(240, 'n'); }, true },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Json json = lifecycleRow(u"p1"_qs, 1);
        row.change(json);
        EXPECT_EQ(failureOf([&] { lifecycleOf(json); }), row.accepted ? QString() : refused);
    }
    Json folders = lifecycleRow(u"p1"_qs, 1);
    folders["archivedFolderIds"] = Json::array({ "b", "a", "c" });
    // Archived folders are written in sorted order, so the order in which they arrive does not
    // make two equal rows differ.
    EXPECT_EQ(lifecycleOf(folders).toJson()["archivedFolderIds"], Json::array({ "a", "b", "c" }));
    // Writing a row and reading it again has to give an equal row, since the cache stores rows in
    // this form.
    EXPECT_EQ(lifecycleOf(lifecycleOf(folders).toJson()), lifecycleOf(folders));

    // The same project is encoded twice. Encoding lets this pass; it is decoding that refuses it.
    Json snapshot = encodeViewerLifecycle({ lifecycleOf(folders), lifecycleOf(folders) }, kOwnerId);
    EXPECT_EQ(failureOf([&] { decodeViewerLifecycle(snapshot, kOwnerId); }),
        u"Duplicate lifecycle project.");
    // The snapshot still holds the duplicate, yet the failure names the owner: the owner is
    // checked before the rows.
    EXPECT_EQ(failureOf([&] { decodeViewerLifecycle(snapshot, kOtherOwnerId); }),
        u"Project lifecycle snapshot is invalid or foreign.");
    snapshot["rows"] = Json::array({ 4 });
    EXPECT_EQ(
        failureOf([&] { decodeViewerLifecycle(snapshot, kOwnerId); }), u"Invalid lifecycle row.");
}

TEST(ViewerProjectLifecycle, MergeKeepsTheNewerGeneration)
{
    // The lifecycle generation decides first and the head generation only when those are equal. So
    // 3/9 loses to a cached 4/1 despite its higher head, and 5/1 beats 4/8. With both equal, as in
    // 4/8 against 4/8, the fresh row wins.
    const struct
    {
        qint64 freshLifecycle, freshHead, cachedLifecycle, cachedHead;
        bool freshWins;
    } rows[] = {
        { 3, 9, 4, 1, false },
        { 4, 7, 4, 8, false },
        { 4, 8, 4, 8, true },
        { 5, 1, 4, 8, true },
    };
    for (const auto &row : rows) {
        // Puts both numbers of the fresh row in the trace, for example 3 * 100 + 9 = 309.
        SCOPED_TRACE(row.freshLifecycle * 100 + row.freshHead);
        // The revisions 'a' and 'b' keep the two rows different even when their generations are
        // equal, so the last check can tell which one won.
        const ViewerProjectLifecycle cached =
            lifecycleOf(lifecycleRow(u"p1"_qs, row.cachedLifecycle, row.cachedHead, 'a'));
        const ViewerProjectLifecycle fresh =
            lifecycleOf(lifecycleRow(u"p1"_qs, row.freshLifecycle, row.freshHead, 'b'));
        const ViewerProjectLifecycle other = lifecycleOf(lifecycleRow(u"p0"_qs, 1));
        const QList<ViewerProjectLifecycle> merged =
            mergeViewerLifecycleRows({ other, cached }, { fresh });
        ASSERT_EQ(merged.size(), 2);
        // A cached project without a fresh row is kept as it was.
        EXPECT_EQ(merged[0], other);
        EXPECT_EQ(merged[1], row.freshWins ? fresh : cached);
    }
}

TEST(ViewerProjectLifecycle, FilterDropsTrashedProjectsAndRecordsFoldersOfCurrentRevisions)
{
    // The current revision is 'a' for the house and 'b' for the flat; the rows below either match
    // these or miss them on purpose.
    const Json house =
        backupRow(revisionId(1), u"house"_qs, u"Hiša"_qs, 'a', u"2026-01-01T00:00:00Z"_qs);
    const Json flat =
        backupRow(revisionId(2), u"flat"_qs, u"Stanovanje"_qs, 'b', u"2026-02-01T00:00:00Z"_qs);
    const ViewerCloudLibrary library =
        buildLibrary({}, decodeBackups({ house, flat }, kOwnerId), {}, {}, false);
    // A row that is neither archived nor trashed and lists no folders leaves the library equal to
    // what it was.
    EXPECT_EQ(
        filterViewerLifecycle(library, { lifecycleOf(lifecycleRow(u"house"_qs, 1)) }), library);

    Json trashed = lifecycleRow(u"flat"_qs, 2, 1, 'b');
    trashed["trashedAt"] = "2026-03-01T10:00:00Z";
    trashed["restoreBefore"] = "2026-03-31T10:00:00Z";
    Json folders = lifecycleRow(u"house"_qs, 1, 1, 'a');
    folders["archivedFolderIds"] = Json::array({ "f1" });
    // Revision 'c' is not the flat's current 'b', so the folders listed here belong to another
    // state of the project and are not recorded.
    Json stale = lifecycleRow(u"flat"_qs, 1, 1, 'c');
    stale["archivedFolderIds"] = Json::array({ "f2" });
    const ViewerCloudLibrary filtered =
        filterViewerLifecycle(library, { lifecycleOf(trashed), lifecycleOf(folders) });
    ASSERT_EQ(filtered.projects.size(), 1);
    EXPECT_EQ(filtered.projects[0].projectId, u"house");
    EXPECT_EQ(filtered.archivedFolderIdsByProject.value(u"house"_qs), QSet<QString>{ u"f1"_qs });
    EXPECT_TRUE(filterViewerLifecycle(library, { lifecycleOf(stale) })
                    .archivedFolderIdsByProject.isEmpty());

    // An archived row moves the card to the archive; a row no longer archived moves it back.
    Json archived = lifecycleRow(u"flat"_qs, 2, 1, 'b');
    archived["archived"] = true;
    const ViewerCloudLibrary moved = filterViewerLifecycle(library, { lifecycleOf(archived) });
    ASSERT_EQ(moved.projects.size(), 1);
    EXPECT_EQ(moved.projects[0].projectId, u"house");
    ASSERT_EQ(moved.archivedProjects.size(), 1);
    EXPECT_EQ(moved.archivedProjects[0].projectId, u"flat");
    archived["archived"] = false;
    // The filter runs on its own earlier result, so a card has to be found among the archived
    // projects too, not only among the current ones.
    const ViewerCloudLibrary back = filterViewerLifecycle(moved, { lifecycleOf(archived) });
    EXPECT_EQ(back.projects.size(), 2);
    EXPECT_TRUE(back.archivedProjects.isEmpty());
}

TEST(ViewerLifecycleCache, SetsADamagedFileAsideAndGoesOnWithFreshRows)
{
    CloudLibraryFixture cloud;
    cloud.signIn();
    auto scope = ViewerCloudLibraryLoadScope::open(*cloud.transport, kOwnerId);
    const QString file = lifecycleCacheFile(cloud.cacheRoot(), kOwnerId);
    // The folder has to exist before the damaged file can be written into it.
    QDir().mkpath(QFileInfo(file).path());
    // The JSON breaks off after the first key, so it cannot be parsed at all.
    writeFileAtomically(file, QByteArray("{\"ownerId\":"));
    const auto merged = await(mergeLifecycleCache(
        cloud.cacheRoot(), kOwnerId, scope, { lifecycleOf(lifecycleRow(u"p1"_qs, 1)) }));
    EXPECT_EQ(merged.size(), 1);
    // The damaged bytes are kept under another name instead of being overwritten, and the merge
    // goes on as if there were no cache.
    EXPECT_TRUE(QFileInfo::exists(file + u".damaged"_qs));
    EXPECT_TRUE(QFileInfo::exists(file + u".lock"_qs));
    // A valid file now stands in the old place and holds the same rows that the merge returned.
    EXPECT_EQ(readLifecycleCache(cloud.cacheRoot(), kOwnerId), merged);
}

// The second window: merges one row of its own project into the shared cache.
TEST(LifecycleCacheSecondWindow, MergesItsOwnProject)
{
    const QString root = qEnvironmentVariable(kChildRootVariable);
    if (root.isEmpty()) {
        GTEST_SKIP() << "runs only as the second window of the lifecycle cache tests";
    }
    CloudLibraryFixture cloud;
    cloud.signIn();
    auto scope = ViewerCloudLibraryLoadScope::open(*cloud.transport, kOwnerId);
    // The generations run from 0 to 19, so each round is newer than the one before and replaces
    // it. A lifecycle generation of 0 is accepted, unlike a head generation of 0. The rows go to
    // the root from the environment, not to this fixture's own.
    for (int round = 0; round < 20; ++round) {
        await(mergeLifecycleCache(
            root, kOwnerId, scope, { lifecycleOf(lifecycleRow(u"child"_qs, round)) }));
    }
}

TEST(ViewerLifecycleCache, TwoWindowsMergingAtOnceKeepBothProjects)
{
    CloudLibraryFixture cloud;
    cloud.signIn();
    auto scope = ViewerCloudLibraryLoadScope::open(*cloud.transport, kOwnerId);
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Has to be in place before the child starts, since a process gets its environment at its
    // start.
    environment.insert(QString::fromLatin1(kChildRootVariable), cloud.cacheRoot());
    child.setProcessEnvironment(environment);
    // The filter limits the child to the second window's test. Without it the child would run this
    // test too and start children of its own.
    child.start(QCoreApplication::applicationFilePath(),
        { u"--gtest_filter=LifecycleCacheSecondWindow.*"_qs });
    ASSERT_TRUE(child.waitForStarted());
    // These merges run while the child does its own twenty. Reading, merging and writing have to
    // be one step under the lock, or a window could write back rows it had read before the other's
    // last change.
    for (int round = 0; round < 20; ++round) {
        await(mergeLifecycleCache(cloud.cacheRoot(), kOwnerId, scope,
            { lifecycleOf(lifecycleRow(u"parent"_qs, round)) }));
    }
    // It may have ended while this window waited for its own merges.
    ASSERT_TRUE(child.state() == QProcess::NotRunning || child.waitForFinished(20000));
    ASSERT_EQ(child.exitStatus(), QProcess::NormalExit);
    // The exit code is 0 only when the child's test passed; its output is printed otherwise.
    EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
    QStringList projects;
    for (const ViewerProjectLifecycle &row : readLifecycleCache(cloud.cacheRoot(), kOwnerId)) {
        projects.append(row.projectId + u':' + QString::number(row.lifecycleGeneration));
    }
    // Sorted here, so the check does not depend on the order of the rows in the cache.
    projects.sort();
    // Both projects are present with the generation of their last round, 19, so neither window has
    // undone the other's work.
    EXPECT_EQ(projects, (QStringList{ u"child:19"_qs, u"parent:19"_qs }));
}

} // namespace
} // namespace korvane
