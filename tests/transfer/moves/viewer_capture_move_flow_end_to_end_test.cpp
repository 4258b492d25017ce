// The move of the project grid and of the cloud inbox through the real gateway: the program's
// cloud side, the review registration of both projects and the atomic commit, with the page
// given as plain members.
#include "../capture_move_seeding.h"
#include "capture_move_flow_fakes.h"

#include "cloud/library/viewer_cloud_library_loader.h"
#include "model/korvane_viewer_package_reader.h"
#include "support/package_fixture.h"
#include "transfer/moves/capture_move_listing.h"
#include "transfer/moves/service_capture_move_cloud.h"
#include "transfer/moves/viewer_capture_move_flow.h"
#include "transfer/viewer_cloud_transfers.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace korvane::viewer_capture_move_flow_end_to_end_test {
namespace {

using namespace korvane::testing;

// A project of its own ids: `prefix` names its folder, space and photos apart from others'.
PackageFixture projectFixture(
    const QString &projectId, const QString &name, const QString &prefix, int photos)
{
    PackageFixture fixture = PackageFixture::sample(photos);
    fixture.project.id = projectId;
    fixture.project.name = name;
    fixture.folders[0].id = prefix + u"-root"_s;
    fixture.folders[0].projectId = projectId;
    fixture.spaces[0].id = prefix + u"-prostor"_s;
    fixture.spaces[0].projectId = projectId;
    fixture.spaces[0].folderId = fixture.folders[0].id;
    for (size_t i = 0; i < fixture.captures.size(); ++i) {
        fixture.captures[i].capture =
            PackageFixture::makeCapture(prefix + u'-' + QString::number(i), projectId,
                fixture.folders[0].id, fixture.spaces[0].id);
        fixture.captures[i].capture.sortOrder = int(i);
    }
    return fixture;
}

template <typename Condition>
bool runUntilMoved(Condition condition)
{
    QDeadlineTimer limit(60000);
    while (!condition() && !limit.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return condition();
}

QStringList captureIdsOf(const ViewerProjectPackage &package)
{
    QStringList ids;
    for (const ViewerCapture &capture : package.captures) {
        ids.append(capture.capture.id);
    }
    return ids;
}

TEST(CaptureMoveFlowEndToEnd, MovesOnePhotoBetweenTwoProjects)
{
    TransferMachine machine;
    useViewerCloudTransfers(*machine.service);
    QTemporaryDir folder;
    const QByteArray sourceBytes =
        QByteArray::fromStdString(projectFixture(u"izvor"_s, u"Izvor"_s, u"izvor"_s, 2).build());
    const QByteArray targetBytes =
        QByteArray::fromStdString(projectFixture(u"cilj"_s, u"Cilj"_s, u"cilj"_s, 1).build());
    publishFirstRevision(machine, u"izvor"_s, sourceBytes);
    publishFirstRevision(machine, u"cilj"_s, targetBytes);
    const QString sourceFile = folder.filePath(u"izvor.korvane"_s);
    QFile file(sourceFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(sourceBytes);
    file.close();

    ServiceCaptureMoveCloud cloud(*machine.service);
    FakeMovePage page;
    page.account = machine.userId;
    page.package = std::make_shared<const ViewerProjectPackage>(
        await(KorvaneViewerPackageReader().open(sourceFile)));
    page.cloudProjectId = u"izvor"_s;
    ViewerCaptureMoveFlow flow(page, cloud);

    flow.moveCapturesToProject({ u"izvor-0"_s });
    ASSERT_TRUE(runUntilMoved([&] { return page.dialogAnswer.has_value() || !flow.running(); }))
        << page.status.toStdString();
    ASSERT_TRUE(page.dialogAnswer.has_value()) << page.status.toStdString();
    ASSERT_EQ(page.dialog->projects.size(), 1);
    EXPECT_EQ(page.dialog->projects.front().id, u"cilj"_s);
    page.answer(ViewerCaptureMoveDestination{ .projectId = u"cilj"_s });
    ASSERT_TRUE(runUntilMoved([&] { return !flow.running() && !page.newHeads.isEmpty(); }))
        << page.status.toStdString();

    EXPECT_EQ(page.status.toStdString(), "1 fotografij je premaknjenih v projekt »Cilj«.");
    EXPECT_FALSE(page.busy);
    EXPECT_FALSE(flow.pendingMove(machine.userId).has_value());
    // Both heads moved: the source's new head, which the tab moves on to, lacks the photo, and
    // the target's holds it beside its own.
    const ViewerCloudLibrary library = await(machine.service->library().loadLibrary());
    const auto latestOf = [&](const QString &projectId) {
        const auto listed = std::find_if(library.projects.cbegin(), library.projects.cend(),
            [&](const ViewerCloudProject &project) { return project.projectId == projectId; });
        EXPECT_NE(listed, library.projects.cend());
        const QString file =
            await(viewerCloudTransfersOf(*machine.service)->downloadLatest(*listed));
        return await(KorvaneViewerPackageReader().open(file));
    };
    const ViewerProjectPackage source = latestOf(u"izvor"_s);
    EXPECT_EQ(captureIdsOf(source), QStringList{ u"izvor-1"_s });
    EXPECT_EQ(page.newHeads.front().first, source.sha256);
    EXPECT_EQ(page.newHeads.front().second, (QSet<QString>{ u"izvor"_s, u"cilj"_s }));
    const ViewerProjectPackage target = latestOf(u"cilj"_s);
    EXPECT_EQ(captureIdsOf(target), (QStringList{ u"cilj-0"_s, u"izvor-0"_s }));
    EXPECT_EQ(
        machine.server.sql("SELECT count(*) FROM public.korvane_capture_move_requests")[0][0], "1");
    EXPECT_EQ(
        machine.server.sql("SELECT count(*) FROM public.korvane_review_registrations")[0][0], "2");
    source.dispose().waitForFinished();
    target.dispose().waitForFinished();
    page.package->dispose().waitForFinished();
}

TEST(CaptureMoveFlowEndToEnd, MovesOnePhotoOutOfAnInboxProject)
{
    TransferMachine machine;
    useViewerCloudTransfers(*machine.service);
    QTemporaryDir folder;
    PackageFixture inbox = projectFixture(u"telefon"_s, u"Neurejeno"_s, u"telefon"_s, 2);
    inbox.project.isInbox = true;
    const QByteArray inboxBytes = QByteArray::fromStdString(inbox.build());
    publishFirstRevision(machine, u"telefon"_s, inboxBytes);
    publishFirstRevision(machine, u"cilj"_s,
        QByteArray::fromStdString(projectFixture(u"cilj"_s, u"Cilj"_s, u"cilj"_s, 1).build()));
    const QString inboxFile = folder.filePath(u"telefon.korvane"_s);
    QFile file(inboxFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(inboxBytes);
    file.close();

    // The inbox holds the project's latest package as its one source; no tab is open.
    const ViewerCloudLibrary listed = await(machine.service->library().loadLibrary());
    const ViewerCloudProject *project = listedCloudProject(listed, u"telefon"_s);
    ASSERT_NE(project, nullptr);
    ViewerCloudInboxSource source;
    source.project = *project;
    source.package = std::make_shared<const ViewerProjectPackage>(
        await(KorvaneViewerPackageReader().open(inboxFile)));
    ServiceCaptureMoveCloud cloud(*machine.service);
    FakeMovePage page;
    page.account = machine.userId;
    page.inbox = true;
    page.inboxSources.insert(u"telefon"_s, source);
    ViewerCaptureMoveFlow flow(page, cloud);

    flow.moveInboxCaptures(source, { u"telefon-1"_s });
    ASSERT_TRUE(runUntilMoved([&] { return page.dialogAnswer.has_value() || !flow.running(); }))
        << page.status.toStdString();
    ASSERT_TRUE(page.dialogAnswer.has_value()) << page.status.toStdString();
    ASSERT_EQ(page.dialog->projects.size(), 1);
    EXPECT_EQ(page.dialog->projects.front().id, u"cilj"_s);
    page.answer(ViewerCaptureMoveDestination{ .projectId = u"cilj"_s });
    ASSERT_TRUE(runUntilMoved([&] { return !flow.running() && page.inboxReloads > 0; }))
        << page.status.toStdString();

    EXPECT_EQ(page.status.toStdString(), "1 fotografij je premaknjenih v projekt »Cilj«.");
    EXPECT_TRUE(page.newHeads.isEmpty());
    EXPECT_FALSE(flow.hasUnconfirmedMove());
    const ViewerCloudLibrary after = await(machine.service->library().loadLibrary());
    const auto latestOf = [&](const QString &projectId) {
        const QString latest = await(viewerCloudTransfersOf(*machine.service)
                ->downloadLatest(*listedCloudProject(after, projectId)));
        return await(KorvaneViewerPackageReader().open(latest));
    };
    const ViewerProjectPackage left = latestOf(u"telefon"_s);
    EXPECT_EQ(captureIdsOf(left), QStringList{ u"telefon-0"_s });
    EXPECT_TRUE(left.project.isInbox);
    const ViewerProjectPackage target = latestOf(u"cilj"_s);
    EXPECT_EQ(captureIdsOf(target), (QStringList{ u"cilj-0"_s, u"telefon-1"_s }));
    left.dispose().waitForFinished();
    target.dispose().waitForFinished();
    source.package->dispose().waitForFinished();
}

} // namespace
} // namespace korvane::viewer_capture_move_flow_end_to_end_test
