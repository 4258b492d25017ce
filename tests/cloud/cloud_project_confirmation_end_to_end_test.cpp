// The confirmation of one project against the real gateway: paging of its revisions, the
// head's checks, archived projects, the id rule before any read, and a server that never
// stops sending full pages.
#include "base/service_failures.h"
#include "cloud/library/viewer_cloud_load_issue.h"
#include "cloud/library/viewer_cloud_project.h"
#include "cloud/supabase_viewer_cloud_transport.h"
#include "cloud_await.h"
#include "cloud_client_machine.h"

#include <gtest/gtest.h>

namespace korvane::cloud_project_confirmation_end_to_end_test {

using namespace korvane::testing;

// Counts logged reads of one table since the server started. Each page is a request of its own, so
// the count also tells how many pages were fetched.
int tableReads(const CloudTestServer &server, const char *table)
{
    int count = 0;
    for (const TestJson &entry : server.hook("GET", QStringLiteral("log"))) {
        count += entry["family"] == "table" && entry["name"] == table ? 1 : 0;
    }
    return count;
}

// Signed in but with no project seeded, so each test decides what the account holds before it
// confirms anything.
struct ConfirmingMachine : ClientMachine
{
    std::unique_ptr<ViewerCloudService> service = start();

    ConfirmingMachine() { await(service->signIn(kEmail, kPassword)); }

    // `count` revisions of one project in one statement, one minute apart, and a head on the
    // newest; gives the head's revision id.
    QString seedRevisions(const QString &projectId, int count) const
    {
        const std::string user = userId.toStdString();
        const std::string project = projectId.toStdString();
        // Two md5 values of 32 hex digits joined give a 64-digit key, different for each index and
        // project, that serves as revision key, checksum and file name. Creation times grow with
        // the index, so with a count of 3 the newest revision is the one at minute 3.
        server.sql(
            "INSERT INTO public.korvane_project_backups (user_id, project_id, project_name,"
            " storage_path, revision_key, byte_length, sha256, project_updated_at, created_at)"
            " SELECT $1::uuid, $2::text, 'Hiša', $1::text || '/' || $2::text || '/' || s.sha || "
            "'.korvane',"
            " s.sha, 2048, s.sha, now(), timestamptz '2026-01-01' + s.i * interval '1 minute'"
            " FROM (SELECT i, md5($2::text || i::text) || md5(i::text || $2::text) AS sha"
            " FROM generate_series(1, $3::int) AS i) s",
            { user, project, std::to_string(count) });
        // The insert does not choose the ids, so the newest row is read back to learn what the
        // head must point at.
        const SqlRows newest =
            server.sql("SELECT id::text, revision_key FROM public.korvane_project_backups"
                       " WHERE user_id = $1::uuid AND project_id = $2::text"
                       " ORDER BY created_at DESC LIMIT 1",
                { user, project });
        server.sql("INSERT INTO public.korvane_project_heads (user_id, project_id, backup_id, "
                   "revision_key,"
                   " generation) VALUES ($1::uuid, $2::text, $3::uuid, $4::text, 1)",
            { user, project, *newest.at(0).at(0), *newest.at(0).at(1) });
        return QString::fromStdString(*newest.at(0).at(0));
    }

    // An empty result means there is no usable project; failures arrive as exceptions out of
    // await.
    std::optional<ViewerCloudProject> confirm(const QString &projectId)
    {
        return await(service->confirmProject(projectId));
    }
};

// Runs the confirmation and gives the text of its failure.
QString confirmationFailure(ConfirmingMachine &machine, const QString &projectId)
{
    // The marker text lets a test compare one string whether or not the call threw. An empty
    // result counts as no failure too.
    try {
        machine.confirm(projectId);
    } catch (const std::exception &failure) {
        return QString::fromUtf8(failure.what());
    }
    return QStringLiteral("no failure");
}

// A page shorter than 500 rows ends the reading. With 499 revisions one read is enough; with
// exactly 500 the full page cannot show that it was the last, so a second read is needed.
TEST(CloudProjectConfirmationEndToEnd, RevisionsAreReadInPagesOfFiveHundred)
{
    struct Case
    {
        int revisions;
        int backupReads;
    };
    for (const Case &row : { Case{ 499, 1 }, Case{ 500, 2 }, Case{ 1, 1 } }) {
        SCOPED_TRACE(row.revisions);
        // A new machine for each case starts with an empty log, which keeps the read counts exact.
        ConfirmingMachine machine;
        const QString headId = machine.seedRevisions(QStringLiteral("hisa"), row.revisions);
        const std::optional<ViewerCloudProject> project = machine.confirm(QStringLiteral("hisa"));
        ASSERT_TRUE(project.has_value());
        EXPECT_EQ(project->projectId, QStringLiteral("hisa"));
        EXPECT_EQ(project->projectName, QStringLiteral("Hiša"));
        EXPECT_EQ(project->latestBackup.id, headId);
        EXPECT_EQ(project->backups.size(), row.revisions);
        // The newest revision comes first in the list, and here it is also the head.
        EXPECT_EQ(project->backups.first().id, headId);
        EXPECT_EQ(tableReads(machine.server, "korvane_project_backups"), row.backupReads);
        // The head and the archive are read once, however many pages the revisions take.
        EXPECT_EQ(tableReads(machine.server, "korvane_project_heads"), 1);
        EXPECT_EQ(tableReads(machine.server, "korvane_cloud_archive_items"), 1);
    }
}

TEST(CloudProjectConfirmationEndToEnd, MissingArchivedAndTrashedProjectsAreNoProject)
{
    ConfirmingMachine machine;
    EXPECT_FALSE(machine.confirm(QStringLiteral("ni-ga")).has_value());
    // A project that was never seeded ends the confirmation before its revisions are asked for.
    EXPECT_EQ(tableReads(machine.server, "korvane_project_backups"), 0);

    const std::string user = machine.userId.toStdString();
    machine.seedRevisions(QStringLiteral("arhiv"), 3);
    // The item type 'project' archives the project as a whole, though its revisions and head are
    // still there.
    machine.server.sql(
        "INSERT INTO public.korvane_cloud_archive_items (user_id, project_id, item_type, item_id)"
        " VALUES ($1::uuid, 'arhiv', 'project', 'arhiv')",
        { user });
    EXPECT_FALSE(machine.confirm(QStringLiteral("arhiv")).has_value());

    machine.seedRevisions(QStringLiteral("kos"), 2);
    // A lifecycle row with trashed_at set is enough to hide the project; its head and revisions
    // stay untouched.
    machine.server.sql(
        "INSERT INTO public.korvane_project_lifecycles (user_id, project_id, lifecycle_generation,"
        " trashed_at, restore_before) VALUES ($1::uuid, 'kos', 1, now(), now() + interval '30 "
        "days')",
        { user });
    EXPECT_FALSE(machine.confirm(QStringLiteral("kos")).has_value());

    // A photo archived in a project leaves the project itself usable.
    machine.seedRevisions(QStringLiteral("hisa"), 2);
    // The item id equals the project id on purpose, so only the type 'photo' keeps this row from
    // archiving the project.
    machine.server.sql(
        "INSERT INTO public.korvane_cloud_archive_items (user_id, project_id, item_type, item_id)"
        " VALUES ($1::uuid, 'hisa', 'photo', 'hisa')",
        { user });
    EXPECT_TRUE(machine.confirm(QStringLiteral("hisa")).has_value());
}

TEST(CloudProjectConfirmationEndToEnd, BrokenHeadsAndIdsFail)
{
    ConfirmingMachine machine;
    machine.seedRevisions(QStringLiteral("hisa"), 2);
    // The new key is well formed but belongs to neither seeded revision, while backup_id still
    // names a real one. The head must agree with its revision in both.
    machine.server.sql("UPDATE public.korvane_project_heads SET revision_key = repeat('f', 64)"
                       " WHERE project_id = 'hisa'");
    EXPECT_EQ(confirmationFailure(machine, QStringLiteral("hisa")),
        QStringLiteral("Cloud project head revision is invalid."));

    // The size of the whole log is taken, not that of one table, so a request of any kind for a
    // bad id would show.
    const int readsBefore = int(machine.server.hook("GET", QStringLiteral("log")).size());
    // One character over the limit of 100, a path separator, a parent folder name, an empty id and
    // a letter outside ASCII.
    for (const QString &id : { QString(101, u'a'), QStringLiteral("hisa/2"), QStringLiteral(".."),
             QString(), QStringLiteral("hiša") }) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_EQ(
            confirmationFailure(machine, id), QStringLiteral("Cloud project identity is invalid."));
    }
    EXPECT_EQ(int(machine.server.hook("GET", QStringLiteral("log")).size()), readsBefore);
    // Exactly 100 characters passes the id rule. The project does not exist, which gives an empty
    // result and not a failure.
    EXPECT_EQ(confirmationFailure(machine, QString(100, u'a')), QStringLiteral("no failure"));
}

TEST(CloudProjectConfirmationEndToEnd, ServerThatNeverEndsItsPagesFailsAsTooLarge)
{
    ConfirmingMachine machine;
    machine.seedRevisions(QStringLiteral("hisa"), 1);
    TestJson row = TestJson::object();
    // An id alone is enough for these rows, since the test expects the size failure and not one
    // about a missing field.
    row["id"] = "00000000-0000-4000-8000-000000000000";
    TestJson page = TestJson::array();
    for (int index = 0; index < 500; ++index) {
        page.push_back(row);
    }
    // The rule gives the same full page to every read, whatever range was asked for, so a reader
    // that waited for a short page would never stop.
    machine.server.hook("POST", QStringLiteral("rules"),
        TestJson{ { "family", "table" }, { "name", "korvane_project_backups" },
            { "action", "reply" }, { "status", 200 }, { "body", page } });
    EXPECT_EQ(confirmationFailure(machine, QStringLiteral("hisa")),
        QStringLiteral("Cloud backup catalog is too large."));
    // Reading stops after five full pages, which is 2500 rows.
    EXPECT_EQ(tableReads(machine.server, "korvane_project_backups"), 5);
}

// The order matters: signing out leaves a service that can still answer with the sign-in message,
// while disposing ends its use and gives a failure of another type.
TEST(CloudProjectConfirmationEndToEnd, SignedOutAndDisposedServicesFail)
{
    ConfirmingMachine machine;
    machine.seedRevisions(QStringLiteral("hisa"), 1);
    await(machine.service->signOut());
    EXPECT_EQ(confirmationFailure(machine, QStringLiteral("hisa")),
        QStringLiteral("Prijava v Korvane račun je potrebna."));
    machine.service->dispose();
    // Calls confirm directly because the exception type is what counts here, and
    // confirmationFailure would keep only its text.
    EXPECT_THROW(machine.confirm(QStringLiteral("hisa")), ViewerCloudLoadException);
}

} // namespace korvane::cloud_project_confirmation_end_to_end_test
