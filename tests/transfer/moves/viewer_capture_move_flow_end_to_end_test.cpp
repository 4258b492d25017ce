// The move of the project grid and of the cloud inbox through the real gateway: the program's
// cloud side, the review registration of both projects and the atomic commit, with the page
// given as plain members.
#include "../capture_move_seeding.h"
#include "capture_move_end_to_end_support.h"
#include "capture_move_flow_fakes.h"

#include "cloud/cloud_future.h"
#include "cloud/library/viewer_cloud_library_loader.h"
#include "model/korvane_viewer_package_reader.h"
#include "support/package_fixture.h"
#include "teams/window/viewer_teams_window.h"
#include "transfer/moves/capture_move_listing.h"
#include "transfer/moves/service_capture_move_cloud.h"
#include "transfer/moves/viewer_capture_move_flow.h"
#include "transfer/structure/viewer_cloud_library_view.h"
#include "transfer/viewer_cloud_transfers.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace korvane::viewer_capture_move_flow_end_to_end_test {
namespace {

using namespace korvane::testing;

// Keeps the package's order, so the comparisons below also check that a moved photo comes after
// the target's own.
QStringList captureIdsOf(const ViewerProjectPackage &package)
{
    QStringList ids;
    for (const ViewerCapture &capture : package.captures) {
        ids.append(capture.capture.id);
    }
    return ids;
}

// Publishes the package as the project's first revision and opens a copy of it, as the tab or
// the inbox holds it.
std::shared_ptr<const ViewerProjectPackage> publishAndOpen(TransferMachine &machine,
    const QTemporaryDir &folder, const QString &projectId, const PackageFixture &fixture)
{
    // The same bytes go to the server and into the file, so the opened copy is exactly the
    // published revision.
    const QByteArray bytes = QByteArray::fromStdString(fixture.build());
    publishFirstRevision(machine, projectId, bytes);
    const QString path = folder.filePath(projectId + u".korvane"_s);
    QFile file(path);
    // Not a fatal assertion, because those can only be used in functions that return void.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // Closed before the reader opens the path, so that no bytes are left in the write buffer.
    file.close();
    // The caller has to dispose of the returned package and wait for that to finish.
    return std::make_shared<const ViewerProjectPackage>(
        await(KorvaneViewerPackageReader().open(path)));
}

// Waits for the destination dialog, which offers "cilj" alone, and chooses it.
void chooseCilj(FakeMovePage &page, const ViewerCaptureMoveFlow &flow)
{
    // Also ends when the flow stops without a dialog, so that a refused move fails at once with
    // its status text instead of at the time limit.
    ASSERT_TRUE(runUntilMoved([&] { return page.dialogAnswer.has_value() || !flow.running(); }))
        << page.status.toStdString();
    // The wait above succeeds in both cases; this tells them apart.
    ASSERT_TRUE(page.dialogAnswer.has_value()) << page.status.toStdString();
    // Two projects are published, and the source is not offered as its own destination, which
    // leaves one.
    ASSERT_EQ(page.dialog->projects.size(), 1);
    EXPECT_EQ(page.dialog->projects.front().id, u"cilj"_s);
    page.answer(ViewerCaptureMoveDestination{ .projectId = u"cilj"_s });
}

// The listed latest package of the project, downloaded.
ViewerProjectPackage latestPackageOf(TransferMachine &machine, const QString &projectId)
{
    // Loads the library anew from the service and not from the view the page refreshes, so the
    // result doesn't depend on that refresh.
    const ViewerCloudLibrary library = await(machine.service->library().loadLibrary());
    const ViewerCloudProject *listed = listedCloudProject(library, projectId);
    EXPECT_NE(listed, nullptr);
    const QString file = await(viewerCloudTransfersOf(*machine.service)->downloadLatest(*listed));
    // The caller disposes of this package as well.
    return await(KorvaneViewerPackageReader().open(file));
}

TEST(CaptureMoveFlowEndToEnd, MovesOnePhotoBetweenTwoProjects)
{
    TransferMachine machine;
    // Set up before any transfer, as latestPackageOf later asks viewerCloudTransfersOf for the
    // transfers of this same service.
    useViewerCloudTransfers(*machine.service);
    useViewerTeamService(*machine.service);
    QTemporaryDir folder;
    FakeMovePage page;
    page.account = machine.userId;
    // The source has two photos, "izvor-0" and "izvor-1", so one stays behind after the move.
    page.package = publishAndOpen(
        machine, folder, u"izvor"_s, moveProjectFixture(u"izvor"_s, u"Izvor"_s, u"izvor"_s, 2));
    // Only the publication of the target matters, so its opened copy is disposed of at once.
    publishAndOpen(
        machine, folder, u"cilj"_s, moveProjectFixture(u"cilj"_s, u"Cilj"_s, u"cilj"_s, 1))
        ->dispose()
        .waitForFinished();
    page.cloudProjectId = u"izvor"_s;
    // Shared by the cloud and the page: a refresh asked of the page renews the very listing that
    // the flow reads through the cloud.
    const auto library = std::make_shared<RefreshedLibraryView>(*machine.service);
    ServiceCaptureMoveCloud cloud(*machine.service, library);
    // Captures the shared pointer by value, which keeps the view alive for as long as the page can
    // refresh.
    page.refreshPass = [library] { return library->refresh(); };
    ViewerCaptureMoveFlow flow(page, cloud);

    flow.moveCapturesToProject({ u"izvor-0"_s });
    chooseCilj(page, flow);
    // Asks for the grid as well as the end of the flow, because the flow also stops running when a
    // move is refused.
    ASSERT_TRUE(runUntilMoved([&] { return !flow.running() && page.grids > 0; }))
        << page.status.toStdString();

    EXPECT_EQ(page.status.toStdString(), "1 fotografij je premaknjenih v projekt »Cilj«.");
    EXPECT_FALSE(page.busy);
    EXPECT_FALSE(flow.pendingMove(machine.userId).has_value());
    // Both heads moved, and the page's refresh lists them: the source's new head lacks the
    // photo, and the target's holds it beside its own.
    EXPECT_EQ(page.refreshes, QList<bool>{ false });
    // One call names both projects, since each has a new head and a settled tab of either would
    // show an old revision.
    EXPECT_EQ(page.settledTabs, (QList<QSet<QString>>{ { u"izvor"_s, u"cilj"_s } }));
    const ViewerProjectPackage source = latestPackageOf(machine, u"izvor"_s);
    EXPECT_EQ(captureIdsOf(source), QStringList{ u"izvor-1"_s });
    // Compares the page's own listing with the package downloaded separately, which shows that the
    // refresh installed the new head.
    EXPECT_EQ(
        listedCloudProject(library->listing(), u"izvor"_s)->latestBackup.sha256, source.sha256);
    const ViewerProjectPackage target = latestPackageOf(machine, u"cilj"_s);
    EXPECT_EQ(captureIdsOf(target), (QStringList{ u"cilj-0"_s, u"izvor-0"_s }));
    // A single request row shows that the move was recorded once.
    EXPECT_EQ(
        machine.server.sql("SELECT count(*) FROM public.korvane_capture_move_requests")[0][0], "1");
    // One registration for the source and one for the target.
    EXPECT_EQ(
        machine.server.sql("SELECT count(*) FROM public.korvane_review_registrations")[0][0], "2");
    // Disposal is awaited while the temporary folder and the machine still exist, since both are
    // destroyed when the test returns.
    source.dispose().waitForFinished();
    target.dispose().waitForFinished();
    page.package->dispose().waitForFinished();
}

TEST(CaptureMoveFlowEndToEnd, MovesOnePhotoOutOfAnInboxProject)
{
    TransferMachine machine;
    useViewerCloudTransfers(*machine.service);
    useViewerTeamService(*machine.service);
    QTemporaryDir folder;
    PackageFixture inbox = moveProjectFixture(u"telefon"_s, u"Neurejeno"_s, u"telefon"_s, 2);
    // Set before the package is built, so the published bytes carry the mark and the check after
    // the move can read it back from the new revision.
    inbox.project.isInbox = true;
    // The inbox holds the project's latest package as its one source; no tab is open.
    ViewerCloudInboxSource source;
    source.package = publishAndOpen(machine, folder, u"telefon"_s, inbox);
    publishAndOpen(
        machine, folder, u"cilj"_s, moveProjectFixture(u"cilj"_s, u"Cilj"_s, u"cilj"_s, 1))
        ->dispose()
        .waitForFinished();
    // Loaded after both publications, because the source needs the project's record as the cloud
    // lists it, with its first revision.
    const ViewerCloudLibrary listed = await(machine.service->library().loadLibrary());
    const ViewerCloudProject *project = listedCloudProject(listed, u"telefon"_s);
    ASSERT_NE(project, nullptr);
    // Copied, so the source no longer depends on the listing the pointer leads into.
    source.project = *project;
    const auto library = std::make_shared<RefreshedLibraryView>(*machine.service);
    ServiceCaptureMoveCloud cloud(*machine.service, library);
    FakeMovePage page;
    page.refreshPass = [library] { return library->refresh(); };
    page.account = machine.userId;
    // The page reports the inbox as shown and gives out the same source by its project id. No
    // package or cloud project id is set on it.
    page.inbox = true;
    page.inboxSources.insert(u"telefon"_s, source);
    ViewerCaptureMoveFlow flow(page, cloud);

    // Takes the second photo, so "telefon-0" must be the one that remains.
    flow.moveInboxCaptures(source, { u"telefon-1"_s });
    chooseCilj(page, flow);
    // Waits for the refresh and not for a grid, because a move out of the inbox shows none.
    ASSERT_TRUE(runUntilMoved([&] { return !flow.running() && !page.refreshes.isEmpty(); }))
        << page.status.toStdString();

    EXPECT_EQ(page.status.toStdString(), "1 fotografij je premaknjenih v projekt »Cilj«.");
    EXPECT_EQ(page.refreshes, QList<bool>{ false });
    EXPECT_EQ(page.grids, 0);
    EXPECT_FALSE(flow.hasUnconfirmedMove());
    const ViewerProjectPackage left = latestPackageOf(machine, u"telefon"_s);
    EXPECT_EQ(captureIdsOf(left), QStringList{ u"telefon-0"_s });
    // The revision written by the move keeps the inbox mark of the project.
    EXPECT_TRUE(left.project.isInbox);
    const ViewerProjectPackage target = latestPackageOf(machine, u"cilj"_s);
    EXPECT_EQ(captureIdsOf(target), (QStringList{ u"cilj-0"_s, u"telefon-1"_s }));
    left.dispose().waitForFinished();
    target.dispose().waitForFinished();
    source.package->dispose().waitForFinished();
}

} // namespace
} // namespace korvane::viewer_capture_move_flow_end_to_end_test
