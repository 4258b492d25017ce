/*
 * Drives the cloud floor plan import, and the adding of a photo linked to a plan, against scripted
 * dialogs and an in-memory gateway. A test builds an ImportFixture, spoils or scripts one part of
 * it, starts the action and then reads what the fakes recorded: statuses on the page, captures
 * built by the gateway, requests made to the dialogs. Where background work is expected, finish()
 * must run before the results are read. Tests without it also prove that a refusal or dismissal
 * happens inside the call itself. The files written are real ones, so PDF and DXF reading,
 * rendering and temporary folders are exercised too.
 */
#include "import_fixture.h"

#include "cloud/viewer_cloud_conflicts.h"
#include "floorplans/import/dxf_text.h"
#include "floorplans/import/floor_plan_import_exception.h"
#include "shell/error_message.h"

#include <QBuffer>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <gtest/gtest.h>

namespace korvane {
namespace {

using testing::ImportFixture;
using testing::runUntil;

// Makes a real PDF in memory whose pages can be told apart by size: for three pages the widths are
// 100, 200 and 300 points, all 800 high. A pages value below 1 still gives one blank page, because
// the painter opens the first page by itself.
QByteArray pdfOfPages(int pages)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The writer borrows the buffer and the buffer borrows the byte array, so this order of
    // declaration lets them be destroyed in the reverse order.
    QPdfWriter writer(&buffer);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    // Page n is n × 100 points wide, so the page rendered shows in the width.
    writer.setPageSize(QPageSize(QSizeF(100, 800), QPageSize::Point));
    QPainter painter(&writer);
    for (int page = 1; page <= pages; ++page) {
        // Page 1 got its size before the painter began. A later size takes effect only with the
        // next page, so it must be set before newPage().
        if (page > 1) {
            writer.setPageSize(QPageSize(QSizeF(page * 100, 800), QPageSize::Point));
            writer.newPage();
        }
        painter.drawText(QPointF(10, 20), QString::number(page));
    }
    // Ending the painter completes the PDF. Without it the bytes returned would lack the closing
    // part of the document and could not be read back.
    painter.end();
    return bytes;
}

KorvaneFloorLevel level(const QString &id, const QString &name, qint64 order)
{
    return { id, name, order };
}

// A floor plan on level "level-1" with `links` photo-link markers.
ViewerCapture floorPlan(int links)
{
    ViewerCapture plan;
    plan.capture.id = QStringLiteral("plan-1");
    plan.capture.kind = KorvaneCaptureKind::floorPlan;
    plan.capture.photoName = QStringLiteral("Tloris pritličja");
    plan.capture.folderId = QStringLiteral("folder-1");
    plan.capture.spaceId = QStringLiteral("space-1");
    plan.capture.floorLevelId = QStringLiteral("level-1");
    // Gives link i the target "photo-i"; the number of these links decides the number in the next
    // linked photo's name.
    for (int i = 0; i < links; ++i) {
        SketchMarker marker;
        marker.id = QStringLiteral("link-%1").arg(i);
        marker.symbol = SketchMarkerSymbol::photoLink;
        marker.targetCaptureId = QStringLiteral("photo-%1").arg(i);
        plan.capture.document.markers.push_back(marker);
    }
    // One more marker that has no target capture. It must not be counted as a linked photo: with
    // two links the plan holds three markers, yet the next photo is still named as detail 3, not
    // 4.
    plan.capture.document.markers.push_back(SketchMarker{ .id = QStringLiteral("pin") });
    return plan;
}

// Every case starts from a fixture that could import and breaks one condition, so the status shown
// names the check that stopped it. The first three share one text, since the user cannot act
// differently on them.
TEST(CloudFloorPlanImport, RefusesWhatIsNotTheOwnersLatestCleanRevision)
{
    const struct
    {
        const char *name;
        std::function<void(ImportFixture &)> arrange;
        QString status;
    } cases[] = {
        { "not the owner's", [](ImportFixture &f) { f.page.mayMutate = false; },
            QStringLiteral("Tloris lahko uvozi lastnik projekta, odprtega iz Korvane Cloud.") },
        { "not in the library", [](ImportFixture &f) { f.gateway.latest.clear(); },
            QStringLiteral("Tloris lahko uvozi lastnik projekta, odprtega iz Korvane Cloud.") },
        { "no cloud", [](ImportFixture &f) { f.gateway.service = false; },
            QStringLiteral("Tloris lahko uvozi lastnik projekta, odprtega iz Korvane Cloud.") },
        { "unsaved edits", [](ImportFixture &f) { f.page.dirty = true; },
            QStringLiteral(
                "Pred uvozom tlorisa najprej objavi ali zavrzi neshranjene spremembe.") },
        { "an older revision",
            [](ImportFixture &f) {
                // Any value other than the open revision's hash makes the open revision count as
                // outdated.
                f.gateway.latest[QStringLiteral("project-1")] = QStringLiteral("x");
            },
            QStringLiteral("Pred uvozom tlorisa odpri najnovejšo Cloud revizijo.") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ImportFixture f;
        c.arrange(f);
        f.floorPlans.importFloorPlanToCloudProject();
        EXPECT_EQ(f.page.lastStatus(), c.status);
        EXPECT_TRUE(f.page.lastIsError());
        // The refusal must come before the file chooser opens, so the user isn't asked for a file
        // that can't be used.
        EXPECT_TRUE(f.fileDialog->requests.isEmpty());
    }
}

// Follows a successful import from the chosen file to the selected capture, including the order of
// cleanup: the image must exist while the package is built and be gone once the import is over.
TEST(CloudFloorPlanImport, AOnePagePdfBecomesAFloorPlanOnANewLevel)
{
    // Two spaces, because a lone space is taken without asking and the scripted space answer would
    // go unused.
    ImportFixture f(2);
    // The extra dot shows that only the last suffix is cut: "Načrt.v2.pdf" gives the name
    // "Načrt.v2", while the original file name stays whole.
    f.fileDialog->answer = f.writeFile(QStringLiteral("Načrt.v2.pdf"), pdfOfPages(1));
    // The blanks around the name must be trimmed, so the level below is called "Klet". No level
    // answer is scripted: a project without levels goes straight to the name prompt.
    f.dialogs.names.append(QStringLiteral("  Klet "));
    f.dialogs.floorPlanSpaces.append(QStringLiteral("space-2"));
    // The fake package names its capture "capture-new". The import selects it only once the page
    // holds it, so the id is put here in advance.
    f.page.heldCaptureIds = { QStringLiteral("capture-new") };
    f.floorPlans.importFloorPlanToCloudProject();
    f.finish();

    ASSERT_EQ(f.fileDialog->requests.size(), 1);
    EXPECT_EQ(f.fileDialog->requests[0].confirmButtonText, QStringLiteral("Uvozi tloris"));
    EXPECT_EQ(f.fileDialog->requests[0].typeGroups[0].label, QStringLiteral("Tlorisi"));
    EXPECT_EQ(f.fileDialog->requests[0].typeGroups[0].extensions.size(), 7);
    EXPECT_TRUE(f.dialogs.shownPages.isEmpty()) << "no page dialog for one page";
    ASSERT_EQ(f.gateway.built.size(), 1);
    const CloudRevisionCapture &capture = f.gateway.built[0];
    // Recorded by the gateway at the moment of building. It can't be checked here any more, as the
    // folder has been deleted by now.
    EXPECT_TRUE(f.gateway.photoExistedWhenBuilt);
    EXPECT_EQ(QFileInfo(capture.photoPath).fileName(), QStringLiteral("floor-plan.png"));
    EXPECT_TRUE(QFileInfo(capture.photoPath)
                    .absolutePath()
                    .contains(QStringLiteral("korvane-viewer-floor-plan-")));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(capture.photoPath).absolutePath()))
        << "the temporary folder is removed";
    EXPECT_EQ(capture.kind, KorvaneCaptureKind::floorPlan);
    EXPECT_EQ(capture.spaceId, QStringLiteral("space-2"));
    EXPECT_EQ(capture.folderId, QStringLiteral("folder-1"));
    EXPECT_EQ(capture.name, QStringLiteral("Načrt.v2"));
    EXPECT_EQ(capture.originalFileName, QStringLiteral("Načrt.v2.pdf"));
    EXPECT_EQ(capture.floorLevelId, QStringLiteral("floor-1700000000000000"));
    ASSERT_TRUE(capture.project);
    // The project had no levels, so the new one is the only one and gets sort order 0.
    ASSERT_EQ(capture.project->floorLevels.size(), 1);
    EXPECT_EQ(capture.project->floorLevels[0],
        level(QStringLiteral("floor-1700000000000000"), QStringLiteral("Klet"), 0));
    EXPECT_EQ(f.page.statuses.first().text, QStringLiteral("Pripravljam in preverjam tloris…"));
    EXPECT_EQ(
        f.page.lastStatus(), QStringLiteral("Tloris je uvožen. Odpiram novo Cloud revizijo…"));
    // The selection can come after finish() has returned. The result of the wait is not checked,
    // because the expectation below fails anyway if nothing was selected.
    runUntil([&] { return !f.page.selections.isEmpty(); });
    EXPECT_EQ(f.page.selections, QStringList{ QStringLiteral("capture-new") });
    // The fake page starts with "earlier" on its back stack, so an empty stack proves that the
    // import cleared it.
    EXPECT_TRUE(f.page.backStack.isEmpty());
    // Exactly one disposal: 0 would mean a leaked package and 2 a double release.
    EXPECT_EQ(f.gateway.packages[0]->disposals, 1);
}

// A PDF with several pages is first prepared with page 1, which is how its page count becomes
// known. Choosing another page must then replace that first image before anything is built.
TEST(CloudFloorPlanImport, AChosenPdfPageIsPreparedAgain)
{
    ImportFixture f;
    // The levels are stored in reverse sort order on purpose; otherwise the check of the shown
    // order would pass without sorting.
    f.package().project.floorLevels = { level(QStringLiteral("level-2"),
                                            QStringLiteral("1. nadstropje"), 1),
        level(QStringLiteral("level-1"), QStringLiteral("Pritličje"), 0) };
    f.fileDialog->answer = f.writeFile(QStringLiteral("plan.pdf"), pdfOfPages(5));
    // An answer with an id picks an existing level, so no name is asked for. No space answer is
    // needed either, as the default fixture leaves no space to choose.
    f.dialogs.levels.append(FloorLevelAnswer{ QStringLiteral("level-2") });
    f.dialogs.pages.append(3);
    f.floorPlans.importFloorPlanToCloudProject();
    f.finish();

    EXPECT_EQ(f.dialogs.shownLevels[0].id, QStringLiteral("level-1")) << "levels by sort order";
    // The dialog was shown once, with page 1 as the current page out of 5.
    EXPECT_EQ(f.dialogs.shownPages, (QList<std::pair<int, int>>{ { 1, 5 } }));
    ASSERT_EQ(f.gateway.built.size(), 1);
    // Page 3 is 300 × 800 points: 1200 × 3200 pixels.
    EXPECT_EQ(f.gateway.built[0].width, 1200);
    EXPECT_EQ(f.gateway.built[0].floorLevelId, QStringLiteral("level-2"));
    EXPECT_EQ(f.gateway.built[0].project->floorLevels.size(), 2) << "no level added";
}

// The text of an import failure is shown as it stands, without a prefix. The expected status is
// computed from the same kind of failure, so the test doesn't depend on the wording.
TEST(CloudFloorPlanImport, FloorPlanFailuresShowTheImportsOwnText)
{
    ImportFixture f;
    f.fileDialog->answer = f.writeFile(QStringLiteral("plan.dwg"), QByteArray("AC1032"));
    f.dialogs.names.append(QStringLiteral("Pritličje"));
    f.floorPlans.importFloorPlanToCloudProject();
    f.finish();
    const FloorPlanImportException dwg(FloorPlanImportFailure::unsupportedDwg, QString());
    EXPECT_EQ(f.page.lastStatus(), viewerErrorMessage(dwg));
    EXPECT_TRUE(f.page.lastIsError());
    // The file is refused while it is being prepared, so the gateway is never reached.
    EXPECT_TRUE(f.gateway.built.isEmpty());
}

// Publishing fails after the package has been built, which is the latest point where both the
// temporary folder and the package still need to be cleaned up.
TEST(CloudFloorPlanImport, AHeadConflictRemovesTheFolderAndThePackage)
{
    ImportFixture f;
    f.fileDialog->answer = f.writeFile(
        QStringLiteral("plan.dxf"), testing::dxfEntities({ testing::dxfLine(0, 0, 100, 50) }));
    f.dialogs.names.append(QStringLiteral("Pritličje"));
    // Only publishing fails. A build failure would leave no package whose disposal could be
    // checked.
    f.gateway.publishFailure = std::make_exception_ptr(ViewerCloudHeadConflictException());
    f.floorPlans.importFloorPlanToCloudProject();
    f.finish();
    EXPECT_EQ(f.page.lastStatus(),
        viewerErrorMessage(ViewerCloudHeadConflictException())
            + QStringLiteral(" Osveži projekt in ponovno uvozi tloris."));
    ASSERT_EQ(f.gateway.built.size(), 1);
    // The 100 × 50 drawing is rendered 2400 pixels wide, which shows that the DXF was really drawn
    // before the conflict.
    EXPECT_EQ(f.gateway.built[0].width, 2400);
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(f.gateway.built[0].photoPath).absolutePath()));
    EXPECT_EQ(f.gateway.packages[0]->disposals, 1);
    // A conflict means the list of projects is outdated, so it is refreshed once, in the
    // background.
    EXPECT_EQ(f.gateway.refreshes, QList<bool>{ true });
}

// A scripted dialog with an empty queue answers as if dismissed. Each case supplies the answers up
// to one dialog and leaves that one without, so the import stops exactly there.
TEST(CloudFloorPlanImport, DismissingAChoiceEndsWithoutAStatus)
{
    const struct
    {
        const char *name;
        std::function<void(ImportFixture &)> arrange;
    } cases[] = {
        { "the level",
            [](ImportFixture &f) {
                // With a level in the project the level dialog comes first, and nothing is queued
                // for it. The next two cases have no levels and therefore begin with the name
                // prompt.
                f.package().project.floorLevels = { level(
                    QStringLiteral("l"), QStringLiteral("P"), 0) };
            } },
        { "the new level's name", [](ImportFixture &) {} },
        { "the space", [](ImportFixture &f) { f.dialogs.names.append(QStringLiteral("Klet")); } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The space dialog needs at least two spaces to appear, which the last case depends on.
        ImportFixture f(2);
        f.fileDialog->answer = f.writeFile(QStringLiteral("plan.pdf"), pdfOfPages(1));
        c.arrange(f);
        f.floorPlans.importFloorPlanToCloudProject();
        // Not even the progress text may have been shown: these questions are asked before the
        // work begins.
        EXPECT_TRUE(f.page.statuses.isEmpty());
        EXPECT_FALSE(f.page.busy);
    }
}

// Unlike the other dialogs, this one opens after the work has begun, since the page count has to
// be read from the file. The page is busy by then, and dismissal must undo that.
TEST(CloudFloorPlanImport, DismissingThePageDialogClearsBusy)
{
    ImportFixture f;
    // Two pages are the fewest that bring up the page dialog; its queue is empty, so it is
    // dismissed.
    f.fileDialog->answer = f.writeFile(QStringLiteral("plan.pdf"), pdfOfPages(2));
    f.dialogs.names.append(QStringLiteral("Klet"));
    f.floorPlans.importFloorPlanToCloudProject();
    f.finish();
    EXPECT_EQ(f.dialogs.shownPages.size(), 1);
    EXPECT_TRUE(f.gateway.built.isEmpty());
    EXPECT_FALSE(f.page.busy);
}

// Names are compared trimmed and without regard to case, also for letters outside ASCII: "
// pritLIČJE " equals "Pritličje". A comparison that folds only ASCII would miss the Č.
TEST(CloudFloorPlanImport, ANewLevelNamedLikeAnotherIsRefused)
{
    ImportFixture f;
    f.package().project.floorLevels = { level(
        QStringLiteral("l"), QStringLiteral("Pritličje"), 0) };
    f.fileDialog->answer = f.writeFile(QStringLiteral("plan.pdf"), pdfOfPages(1));
    // An answer without an id asks for a new level, which leads on to the name prompt.
    f.dialogs.levels.append(FloorLevelAnswer{});
    f.dialogs.names.append(QStringLiteral("  pritLIČJE "));
    f.floorPlans.importFloorPlanToCloudProject();
    EXPECT_EQ(f.page.lastStatus(), QStringLiteral("Etaža s tem imenom že obstaja."));
    EXPECT_TRUE(f.page.lastIsError());
    EXPECT_TRUE(f.gateway.built.isEmpty());
}

// The new photo takes its space and level from the plan, not from a dialog, and remembers the plan
// and the point it was linked from.
TEST(CloudFloorPlanImport, ALinkedPhotoGoesToThePlansSpaceAndLevel)
{
    ImportFixture f;
    f.page.selected = floorPlan(2);
    f.page.heldCaptureIds = { QStringLiteral("capture-new") };
    f.floorPlans.addLinkedPhotoToFloorPlan(f.photoPath, NormalizedPoint{ 0.25, 0.75 });
    f.finish();
    ASSERT_EQ(f.gateway.built.size(), 1);
    const CloudRevisionCapture &capture = f.gateway.built[0];
    // The plan has two photo links, so this is detail 2 + 1 = 3, appended to the plan's own name.
    EXPECT_EQ(capture.name, QStringLiteral("Tloris pritličja · detajl 3"));
    EXPECT_EQ(capture.linkedFromCaptureId, QStringLiteral("plan-1"));
    EXPECT_EQ(capture.linkPosition, (NormalizedPoint{ 0.25, 0.75 }));
    EXPECT_EQ(capture.floorLevelId, QStringLiteral("level-1"));
    EXPECT_EQ(capture.spaceId, QStringLiteral("space-1"));
    EXPECT_EQ(capture.kind, KorvaneCaptureKind::photo);
    EXPECT_EQ(f.page.statuses.first().text,
        QStringLiteral("Dodajam fotografijo in povezavo na izbrano točko tlorisa…"));
    EXPECT_EQ(f.page.lastStatus(),
        QStringLiteral("Povezana fotografija je dodana. Odpiram novo revizijo…"));
    runUntil([&] { return !f.page.selections.isEmpty(); });
    // The older entry stays and the plan is pushed on top, so going back from the photo leads to
    // the plan. The plan import clears the stack instead.
    EXPECT_EQ(
        f.page.backStack, (QStringList{ QStringLiteral("earlier"), QStringLiteral("plan-1") }));
    EXPECT_EQ(f.page.selections, QStringList{ QStringLiteral("capture-new") });
}

// Covers the same conditions as the plan import, with texts about linking, and adds two on the
// selected capture: it must be a floor plan and must have a level.
TEST(CloudFloorPlanImport, LinkedPhotosNeedACleanFloorPlanWithALevel)
{
    const struct
    {
        const char *name;
        std::function<void(ImportFixture &)> arrange;
        QString status;
    } cases[] = {
        { "unpublished edits", [](ImportFixture &f) { f.page.dirty = true; },
            QStringLiteral("Pred povezovanjem najprej objavi ali zavrzi neshranjene spremembe.") },
        { "an older revision",
            [](ImportFixture &f) {
                f.gateway.latest[QStringLiteral("project-1")] = QStringLiteral("x");
            },
            QStringLiteral("Pred povezovanjem odpri najnovejšo Cloud revizijo.") },
        { "not the owner's", [](ImportFixture &f) { f.page.mayMutate = false; },
            QStringLiteral(
                "Povezovanje je na voljo v najnovejši Cloud reviziji projekta lastnika.") },
        { "a photo",
            [](ImportFixture &f) { f.page.selected->capture.kind = KorvaneCaptureKind::photo; },
            QStringLiteral("Izbrani zajem ni veljaven tloris z dodeljeno etažo.") },
        { "no level", [](ImportFixture &f) { f.page.selected->capture.floorLevelId.reset(); },
            QStringLiteral("Izbrani zajem ni veljaven tloris z dodeljeno etažo.") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ImportFixture f;
        // Must come before arrange(), because the last two cases change the selected capture and
        // would otherwise reach into an empty optional.
        f.page.selected = floorPlan(0);
        c.arrange(f);
        f.floorPlans.addLinkedPhotoToFloorPlan(f.photoPath, NormalizedPoint{ 0.5, 0.5 });
        EXPECT_EQ(f.page.lastStatus(), c.status);
        EXPECT_TRUE(f.page.lastIsError());
        EXPECT_FALSE(f.page.busy);
    }
}

// The extension is fine but the content is no image, so the failure appears only on reading. Only
// the start of the status is compared, as the rest depends on the reader's message.
TEST(CloudFloorPlanImport, ALinkedPhotoThatCannotBeReadIsWorded)
{
    ImportFixture f;
    f.page.selected = floorPlan(0);
    f.floorPlans.addLinkedPhotoToFloorPlan(
        f.writeFile(QStringLiteral("broken.jpg"), QByteArray("no photo")), NormalizedPoint{});
    f.finish();
    EXPECT_TRUE(f.page.lastStatus().startsWith(
        QStringLiteral("Povezane fotografije ni bilo mogoče dodati: ")));
    EXPECT_TRUE(f.gateway.built.isEmpty());
}

} // namespace
} // namespace korvane
