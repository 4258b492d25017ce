// A team member opens, revalidates and pictures a project another owner shared with the team,
// against the real gateway; access ends, non-members and links to objects not shared.
#include "../cloud/cloud_await.h"
#include "../cloud/cloud_client_machine.h"
#include "../cloud/cloud_team_failures.h"
#include "base/sha256.h"
#include "cloud/supabase_viewer_cloud_transport.h"
#include "cloud/viewer_team_exception.h"
#include "segments/gateway_segment_store.h"
#include "segments/segmented_revision_writer.h"
#include "support/package_fixture.h"
#include "team_owner_fixture.h"
#include "teams/shared_open/viewer_cloud_shared_projects.h"
#include "teams/supabase_viewer_team_service.h"
#include "teams/supabase_viewer_team_transport.h"
#include "transfer/korvane_segmented_revision.h"
#include "transfer/viewer_cloud_revision_download.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace korvane::team_shared_projects_end_to_end_test {

using namespace korvane::testing;

// The owner's account. The client service in this file is signed in as kEmail, the member, except
// where a test switches accounts.
const QString kOwnerEmail = QStringLiteral("lastnik@example.com");

// The temporary directory is asked for anew on each call, which is what lets PrivateTempFolder
// redirect the search. entryList sorts by name by default, so two results can be compared
// directly.
QStringList sharedFolders()
{
    return QDir::temp().entryList(
        { QStringLiteral("korvane-shared-*") }, QDir::Dirs | QDir::Hidden);
}

// A temporary folder of the test's own while it lives, so shared folders of other programs
// running beside it neither appear nor vanish under its counts.
class PrivateTempFolder
{
public:
    // The old value is read before the body replaces it. folder_ has been created by then too, so
    // it lies in the ordinary temporary directory and not inside itself.
    PrivateTempFolder()
        : previous_(qgetenv("TMPDIR"))
        , hadPrevious_(qEnvironmentVariableIsSet("TMPDIR"))
    {
        qputenv("TMPDIR", folder_.path().toLocal8Bit());
    }
    // The variable is restored in the body, before the members are destroyed, so TMPDIR never
    // names a folder that has already been deleted.
    ~PrivateTempFolder()
    {
        if (hadPrevious_) {
            qputenv("TMPDIR", previous_);
        } else {
            qunsetenv("TMPDIR");
        }
    }
    PrivateTempFolder(const PrivateTempFolder &) = delete;
    PrivateTempFolder &operator=(const PrivateTempFolder &) = delete;

private:
    // Must stay the first member: members are initialised in the order of declaration, and the
    // constructor's body needs the folder's path.
    QTemporaryDir folder_;
    QByteArray previous_;
    // Tells an unset variable from one set to an empty value, as qgetenv gives an empty array for
    // both. Without it the destructor could leave an empty TMPDIR where there was none.
    bool hadPrevious_;
};

QByteArray cardJpeg()
{
    // The size matches the width and height that selectCard records for this image.
    QImage image(720, 405, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 80);
    return bytes;
}

// The signed-in member (kEmail) of one team with which the owner shared the project "hisa".
struct SharingMachine : ClientMachine
{
    // The members are initialised from top to bottom and build on each other: the account must
    // exist before it can sign in, service before downloads, and teams and downloads before
    // shared. Reordering them breaks the setup.
    QString ownerId = server.createUser(kOwnerEmail, kPassword);
    QByteArray ownerBearer = QByteArray::fromStdString(
        server.signIn(kOwnerEmail, kPassword)["access_token"].get<std::string>());
    // The team is inserted straight into the table, so it has no members until the constructor
    // adds them.
    QString teamId = QString::fromStdString(*server
                                                 .sql("INSERT INTO public.korvane_teams (name) "
                                                      "VALUES ('Ekipa Sever') RETURNING id::text")
                                                 .at(0)
                                                 .at(0));
    std::unique_ptr<ViewerCloudService> service = start();
    // The lambda captures this, so a machine must stay where it was constructed.
    ViewerCloudRevisionDownload downloads{ service->transport(),
        [this] { return service->defaultCacheDirectory(); } };
    SupabaseViewerTeamService teams{ std::make_unique<SupabaseViewerTeamTransport>(*service) };
    ViewerCloudSharedProjects shared{ *service, teams, downloads };

    SharingMachine()
    {
        // The rows are written directly instead of going through invite and accept, which keeps
        // the tests in this file independent of that path. A share may be recorded before anything
        // is published; the tests publish later.
        server.sql("INSERT INTO public.korvane_team_members (team_id, user_id, role) VALUES "
                   "($1::uuid, $2::uuid, 'owner'),"
                   " ($1::uuid, $3::uuid, 'member')",
            { teamId.toStdString(), ownerId.toStdString(), userId.toStdString() });
        server.sql("INSERT INTO public.korvane_team_project_shares (team_id, owner_id, project_id)"
                   " VALUES ($1::uuid, $2::uuid, 'hisa')",
            { teamId.toStdString(), ownerId.toStdString() });
        // The member's access takes all three: membership, the team's share and this personal
        // grant. Mind the order of the parameters: here $2 is the member and $3 the owner, whereas
        // $2 above is the owner.
        server.sql("INSERT INTO public.korvane_team_grants (team_id, user_id, owner_id, project_id)"
                   " VALUES ($1::uuid, $2::uuid, $3::uuid, 'hisa')",
            { teamId.toStdString(), userId.toStdString(), ownerId.toStdString() });
        await(service->signIn(kEmail, kPassword));
    }

    void storeAsOwner(const QString &path, const QByteArray &bytes) const
    {
        // The qualifier is needed: inside the struct the plain name finds this member function,
        // which hides the free function of the same name.
        testing::storeAsOwner(server, ownerBearer, path, bytes);
    }

    // The owner publishes `bytes` as the project's current revision; gives its row id.
    QString publish(
        const QByteArray &bytes, const QString &projectId = QStringLiteral("hisa")) const
    {
        return publishAsOwner(server, ownerId, ownerBearer, bytes, projectId);
    }

    // Asks the server anew on every call, so the result reflects the revision that is current at
    // that moment. Each call also adds an entry to the gateway's log, which one of the tests
    // counts.
    ViewerTeamSharedProject resolve()
    {
        return await(teams.resolveSharedProject(ownerId, QStringLiteral("hisa"), teamId));
    }

    std::shared_ptr<ViewerTeamOpenedProject> open()
    {
        return await(shared.openSharedProject(resolve()));
    }

    // Counts the entries of the gateway's whole log since its start, so calls made during a test's
    // preparation are included.
    int logged(const char *family, const char *name) const
    {
        int count = 0;
        for (const TestJson &entry : server.hook("GET", QStringLiteral("log"))) {
            count += entry["family"] == family && entry["name"] == name ? 1 : 0;
        }
        return count;
    }
};

TEST(TeamSharedProjectsEndToEnd, AMemberOpensRevalidatesAndClosesASharedProject)
{
    SharingMachine machine;
    // Must come before the first count of shared folders; otherwise the two counts would look at
    // different directories.
    const PrivateTempFolder temp;
    const QByteArray package = QByteArray("deljeni paket ").repeated(300);
    const QString revisionId = machine.publish(package);
    const QStringList foldersBefore = sharedFolders();

    const std::shared_ptr<ViewerTeamOpenedProject> opened = machine.open();
    EXPECT_EQ(opened->project().backup.id, revisionId);
    // The identity joins team, owner and project with slashes, so the same project shared with two
    // teams has two identities.
    EXPECT_EQ(opened->project().identity(),
        machine.teamId + u'/' + machine.ownerId + QStringLiteral("/hisa"));
    QFile file(opened->packagePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), package);
    const QFileInfo folder(opened->downloadFolder());
    EXPECT_TRUE(folder.fileName().startsWith(QStringLiteral("korvane-shared-")));
    // Only the bits for group and others are masked out and compared with none; the owner's own
    // rights are left open.
    EXPECT_EQ(folder.permissions()
            & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
        QFile::Permissions());
    EXPECT_EQ(QFileInfo(opened->packagePath()).fileName(), QStringLiteral("project.korvane"));
    EXPECT_EQ(machine.shared.openCount(), 1);

    // The team's name may change while the project stays open.
    machine.server.sql("UPDATE public.korvane_teams SET name = 'Ekipa Jug'");
    // Revalidation does two things: it returns the fresh state and also updates the opened project
    // in place, which is why both are checked for the new name.
    const ViewerTeamSharedProject fresh = await(machine.shared.revalidateSharedProject(opened));
    EXPECT_EQ(fresh.teamName, QStringLiteral("Ekipa Jug"));
    EXPECT_EQ(opened->project().teamName, QStringLiteral("Ekipa Jug"));

    await(opened->dispose());
    // Disposing twice is allowed. The second call must neither fail nor lower the count of open
    // projects again, which stays at 0.
    await(opened->dispose());
    EXPECT_FALSE(QFileInfo::exists(opened->downloadFolder()));
    EXPECT_EQ(machine.shared.openCount(), 0);
    EXPECT_EQ(sharedFolders(), foldersBefore);
    // After dispose the object no longer belongs to an open session, and revalidating it is
    // reported as accountChanged, although the same account is still signed in.
    EXPECT_EQ(teamFailureOf(machine.shared.revalidateSharedProject(opened)),
        ViewerTeamFailure::accountChanged);
}

TEST(TeamSharedProjectsEndToEnd, RevalidationRefusesWhatChanged)
{
    struct Case
    {
        const char *what;
        // Each case gets both the machine and the opened project, so it can change either the
        // server's state or the local file.
        std::function<void(SharingMachine &, ViewerTeamOpenedProject &)> change;
        ViewerTeamFailure failure;
    };
    const std::vector<Case> cases{
        { "file altered",
            [](SharingMachine &, ViewerTeamOpenedProject &opened) {
                // ReadWrite does not truncate, so "prva revizija" becomes "Xrva revizija" with the
                // same 13 bytes. The length alone cannot reveal the change; the content has to be
                // checked. Leaving the lambda closes the file and writes the byte out.
                QFile file(opened.packagePath());
                ASSERT_TRUE(file.open(QIODevice::ReadWrite));
                file.write("X");
            },
            ViewerTeamFailure::invalidData },
        { "access ended",
            [](SharingMachine &machine, ViewerTeamOpenedProject &) {
                // The end is set on the team's share and not on the member's grant: when the share
                // is over, a grant without an end no longer helps.
                machine.server.sql("UPDATE public.korvane_team_project_shares SET expires_at = "
                                   "now() - interval '1 second'");
            },
            ViewerTeamFailure::permissionDenied },
        { "membership revoked",
            [](SharingMachine &machine, ViewerTeamOpenedProject &) {
                machine.server.sql("UPDATE public.korvane_team_members SET status = 'revoked' "
                                   "WHERE role = 'member'");
            },
            ViewerTeamFailure::permissionDenied },
        { "new revision",
            [](SharingMachine &machine, ViewerTeamOpenedProject &) {
                // The member still has access here; what is refused is going on with a revision
                // that is no longer the current one.
                machine.publish("druga revizija");
            },
            ViewerTeamFailure::conflict },
        { "account switched",
            [](SharingMachine &machine, ViewerTeamOpenedProject &) {
                // The second account is the owner, who may read the project. The failure therefore
                // concerns the change of account, not a lack of rights.
                await(machine.service->signOut());
                await(machine.service->signIn(kOwnerEmail, kPassword));
            },
            ViewerTeamFailure::accountChanged },
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.what);
        // A new machine for every case, since the changes last and would otherwise decide the
        // outcome of the next one.
        SharingMachine machine;
        machine.publish("prva revizija");
        const std::shared_ptr<ViewerTeamOpenedProject> opened = machine.open();
        row.change(machine, *opened);
        EXPECT_EQ(teamFailureOf(machine.shared.revalidateSharedProject(opened)), row.failure);
        // A refused revalidation does not close the project, so it is still disposed of here.
        await(opened->dispose());
    }
}

TEST(TeamSharedProjectsEndToEnd, APublishDuringTheDownloadFailsTheOpenAndLeavesNoFolder)
{
    SharingMachine machine;
    const PrivateTempFolder temp;
    machine.publish(QByteArray("prva ").repeated(1000));
    const QStringList foldersBefore = sharedFolders();
    // Resolved before the stall is set up. This is the first of the two logged resolutions the
    // loop below waits for.
    const ViewerTeamSharedProject shared = machine.resolve();
    // The gateway holds back a single storage download. The reply carries the rule's id, which is
    // needed to release it later.
    const TestJson rule = machine.server.hook("POST", QStringLiteral("rules"),
        TestJson{
            { "family", "storage" }, { "method", "GET" }, { "action", "stall" }, { "uses", 1 } });
    // Deliberately not awaited: the open has to be under way while the test publishes the next
    // revision.
    const QFuture<std::shared_ptr<ViewerTeamOpenedProject>> opening =
        machine.shared.openSharedProject(shared);
    // The first resolution has answered once the stalled download is asked for.
    QDeadlineTimer limit(10000);
    // Two entries are expected: one from machine.resolve() above and one made by openSharedProject
    // itself. Ten seconds limit the wait.
    while (machine.logged("rpc", "viewer_team_resolve_project") < 2 && !limit.hasExpired()) {
        // Keeps the client's asynchronous work moving while the test waits; sleeping here would
        // stop the very request being waited for.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // The order matters: the new revision is in place before the held download goes on, so the
    // open finishes its download for a revision that has since been replaced.
    machine.publish("druga revizija");
    machine.server.hook("POST", QStringLiteral("release"), TestJson{ { "id", rule["id"] } });
    EXPECT_EQ(teamFailureOf(opening), ViewerTeamFailure::conflict);
    // A failed open cleans up after itself: no folder is left behind and nothing counts as open.
    EXPECT_EQ(sharedFolders(), foldersBefore);
    EXPECT_EQ(machine.shared.openCount(), 0);
}

TEST(TeamSharedProjectsEndToEnd, NonMembersAndObjectsNotSharedAreRefused)
{
    SharingMachine machine;
    machine.publish("deljeni paket");
    // An object of the same owner with a path of the same form as a real package, but in a project
    // that was never shared with the team.
    const QString otherPath = machine.ownerId + QStringLiteral("/zasebno/")
        + sha256Hex(QByteArray("zasebno")) + QStringLiteral(".korvane");
    machine.storeAsOwner(otherPath, "zasebno");
    const QByteArray memberBearer = QByteArray::fromStdString(
        machine.server.signIn(kEmail, kPassword)["access_token"].get<std::string>());
    const QByteArray body = R"({"expiresIn":60})";
    const ViewerTeamSharedProject shared = machine.resolve();
    // The shared object comes first as a control: the same token and the same body get 200 here,
    // so the 403 that follows is due to the object and not to a malformed request.
    EXPECT_EQ(machine.server
                  .send("POST",
                      QStringLiteral("/storage/v1/object/sign/korvane-project-backups/")
                          + shared.backup.storagePath,
                      body, memberBearer)
                  .status,
        200);
    EXPECT_EQ(
        machine.server
            .send("POST",
                QStringLiteral("/storage/v1/object/sign/korvane-project-backups/") + otherPath,
                body, memberBearer)
            .status,
        403);
    // Reading directly is checked as well as signing, since each is a separate way to the same
    // bytes.
    EXPECT_EQ(
        machine.server
            .send("GET", QStringLiteral("/storage/v1/object/korvane-project-backups/") + otherPath,
                {}, memberBearer)
            .status,
        403);

    // Another project of the owner, and the shared one for somebody outside the team.
    EXPECT_EQ(teamFailureOf(machine.teams.resolveSharedProject(
                  machine.ownerId, QStringLiteral("zasebno"), machine.teamId)),
        ViewerTeamFailure::permissionDenied);
    // The outsider is given the project value the member resolved earlier. Holding it must not
    // help: access is judged for the account signed in now.
    machine.server.createUser(QStringLiteral("tujec@example.com"), kPassword);
    await(machine.service->signOut());
    await(machine.service->signIn(QStringLiteral("tujec@example.com"), kPassword));
    EXPECT_EQ(teamFailureOf(machine.shared.openSharedProject(shared)),
        ViewerTeamFailure::permissionDenied);
    EXPECT_EQ(teamFailureOf(machine.shared.loadSharedProjectPreview(shared)),
        ViewerTeamFailure::permissionDenied);
}

TEST(TeamSharedProjectsEndToEnd, TheCardPictureIsTheOwnersCardImageOrNone)
{
    SharingMachine machine;
    const QString revisionId = machine.publish("deljeni paket");
    const ViewerTeamSharedProject shared = machine.resolve();
    // No picture recorded is an ordinary answer, an empty optional, and not a failure.
    EXPECT_FALSE(await(machine.shared.loadSharedProjectPreview(shared)).has_value());

    const QByteArray jpeg = cardJpeg();
    // The card image of `jpeg` stored under the SHA-256 `recordedSha`, as its metadata names it.
    const auto selectCard = [&](const QString &recordedSha) {
        const QString path = machine.ownerId + QStringLiteral("/hisa/card-images/v1/foto-1-")
            + recordedSha + QStringLiteral(".jpg");
        // The stored bytes are always those of `jpeg`; only the name and the recorded hash follow
        // `recordedSha`. That is how the last step gets a record that contradicts its file.
        machine.storeAsOwner(path, jpeg);
        // There is one row per owner and project. The first call inserts generation 1; the second
        // meets the conflict, replaces the hash and the path and raises the generation to 2.
        machine.server.sql(
            "INSERT INTO public.korvane_project_card_images (user_id, project_id, generation, "
            "asset_id,"
            " source_backup_id, source_revision_key, capture_id, storage_path, byte_length, sha256,"
            " media_type, width, height, variant_version, asset_created_at) VALUES ($1::uuid, "
            "'hisa', 1,"
            " gen_random_uuid(), $2::uuid, $3::text, 'foto-1', $4::text, $5::bigint, $6::text, "
            "'image/jpeg',"
            " 720, 405, 1, now()) ON CONFLICT (user_id, project_id) DO UPDATE SET sha256 = "
            "EXCLUDED.sha256,"
            " storage_path = EXCLUDED.storage_path,"
            " generation = public.korvane_project_card_images.generation + 1",
            { machine.ownerId.toStdString(), revisionId.toStdString(),
                shared.backup.revisionKey.toStdString(), path.toStdString(),
                std::to_string(jpeg.size()), recordedSha.toStdString() });
    };
    selectCard(sha256Hex(jpeg));
    const std::optional<ViewerTeamProjectPreview> picture =
        await(machine.shared.loadSharedProjectPreview(shared));
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(picture->imageBytes, jpeg);
    EXPECT_EQ(picture->identity, shared.identity());
    // The preview also names the package hash of the revision it was asked for, so a picture can
    // be matched to the package it belongs to.
    EXPECT_EQ(picture->packageSha256, shared.backup.sha256);
    // Only a card image was recorded, and its row has no capture count, so the count must be
    // absent rather than zero.
    EXPECT_FALSE(picture->captureCount.has_value());

    // Complete bytes whose SHA-256 is not the recorded one.
    selectCard(QString(64, u'a'));
    EXPECT_EQ(teamFailureOf(machine.shared.loadSharedProjectPreview(shared)),
        ViewerTeamFailure::invalidData);
}

TEST(TeamSharedProjectsEndToEnd, ASegmentedProjectOfAnotherOwnerOpens)
{
    SharingMachine machine;
    // Has to be set on downloads before the open, which receives the package in segments.
    useSegmentTransfer(machine.downloads);
    QTemporaryDir folder;
    // The store writes with the owner's token, while the machine's service remains signed in as
    // the member, so writer and reader are different accounts.
    server::GatewaySegmentStore store{ server::GatewayEndpoint{ machine.server.url(),
                                           machine.server.publishableKey(),
                                           machine.server.sslConfiguration() },
        machine.ownerBearer };
    server::SegmentedRevisionRequest request;
    // The package is written to a real file, which stays in the temporary folder to the end and
    // serves as the reference for the comparison.
    request.packageFile = PackageFixture::sample(2, 8 * 1024)
                              .writeTo(folder.filePath(QStringLiteral("hisa.korvane")));
    request.ownerId = machine.ownerId;
    request.projectId = QStringLiteral("hisa");
    request.projectName = QStringLiteral("Hiša");
    request.projectUpdatedAt =
        QDateTime::fromString(QStringLiteral("2026-03-01T10:00:00Z"), Qt::ISODate);
    request.writerDeviceId = QStringLiteral("viewer-3f0c2b9e-8d1a-4c57-9e2b-5a7d6c4e1f08");
    server::writeSegmentedRevision(request, store);

    const std::shared_ptr<ViewerTeamOpenedProject> opened = machine.open();
    // Makes sure the revision really was a segmented one; without this the comparison below could
    // pass for a package stored whole.
    EXPECT_TRUE(opened->project().backup.isMultipart());
    QFile written(opened->packagePath());
    QFile original(request.packageFile);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly) && original.open(QIODevice::ReadOnly));
    // The whole file is compared, so a segment that is missing, repeated or out of place would
    // show.
    EXPECT_EQ(written.readAll(), original.readAll());
    await(opened->dispose());
}

} // namespace korvane::team_shared_projects_end_to_end_test
