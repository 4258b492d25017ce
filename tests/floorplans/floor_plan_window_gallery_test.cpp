// The floating floor plan in the whole window at the default size, beside the photo arrows.
#include "floor_plan_links_fixture.h"
#include "floor_plan_picture.h"

#include "floorplans/workspace/viewer_floor_plan_workspace_seams.h"
#include "shell/controls/photo_arrow.h"
#include "shell/controls/viewer_photo_navigation.h"
#include "support/gallery.h"
#include "workspace/capture_navigation_controller.h"
#include "workspace/layout/main_window_fixture.h"

#include <QBuffer>

namespace korvane {
namespace {

using namespace Qt::StringLiterals;
using testing::FixtureCapture;
using testing::MainWindowFixture;
using testing::PackageFixture;
using testing::runUntil;
using testing::waitFor;

// The fixture plan drawing, as a JPEG.
std::string planJpeg(const QTemporaryDir &dir)
{
    // The drawing passes through a PNG on disk, is read back as an image and then encoded again at
    // quality 90. The buffer writes straight into `bytes`, so `bytes` holds the whole JPEG once
    // save returns.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImage(testing::writePlanPicture(dir.path())).save(&buffer, "JPG", 90);
    return bytes.toStdString();
}

// A plan whose photo links point at three photos of the project.
QString writeProjectWithPlan(const QTemporaryDir &dir)
{
    // Capture 0 becomes the plan, and captures 1 to 3 become the photos its links point at.
    PackageFixture fixture = PackageFixture::sample(4);
    fixture.project.name = u"Hiša s tlorisom"_s;
    FixtureCapture &plan = fixture.captures[0];
    plan.capture.kind = KorvaneCaptureKind::floorPlan;
    plan.capture.photoName = u"Tloris pritličja"_s;
    // These must match the 800 × 600 picture that writePlanPicture draws.
    plan.capture.imageWidth = 800;
    plan.capture.imageHeight = 600;
    plan.photo = planJpeg(dir);
    const QStringList rooms = { u"Kuhinja"_s, u"Dnevna soba"_s, u"Kopalnica"_s };
    std::vector<SketchMarker> links;
    for (int i = 1; i < 4; ++i) {
        FixtureCapture &photo = fixture.captures[std::size_t(i)];
        photo.capture.photoName = rooms.at(i - 1);
        photo.capture.imageWidth = 640;
        photo.capture.imageHeight = 480;
        photo.photo = testing::photoJpeg(i);
        // Each link carries the id of its photo. The positions come out as (0.25, 0.5), (0.5, 0.3)
        // and (0.75, 0.5), so neighbouring links differ in height as well.
        links.push_back(testing::photoLinkMarker(u"link-%1"_s.arg(i), photo.capture.id,
            0.25 + 0.25 * (i - 1), 0.3 + 0.2 * (i % 2), rooms.at(i - 1)));
    }
    plan.capture = testing::withMarkers(plan.capture, links);
    return fixture.writeTo(dir.filePath(u"tloris.korvane"_s));
}

// The previous and next arrows, which the navigation places over the photo in the same parent.
QList<PhotoArrow *> shownArrows(QWidget &window)
{
    QList<PhotoArrow *> arrows;
    for (QWidget *widget : window.findChildren<QWidget *>()) {
        // A widget counts only while it and its parents are shown, so an arrow that the navigation
        // hides is left out.
        if (auto *arrow = dynamic_cast<PhotoArrow *>(widget); arrow && arrow->isVisible()) {
            arrows << arrow;
        }
    }
    return arrows;
}

TEST(FloorPlanWindowGallery, TheCardAtTheDefaultSizeLeavesThePhotoArrowsFree)
{
    applyViewerTheme(*qApp);
    // The flags sit in a process-wide instance. The inner block destroys the window before the
    // last line of the test clears the override.
    AccessibilitySettings::instance()->setFlags(AccessibilityFlags{ .disableAnimations = true });
    {
        MainWindowFixture fixture;
        fixture.make(
            QSize(1280, 720), [](KorvaneWorkspaceSeams &seams) { useViewerFloorPlans(seams); });
        ASSERT_TRUE(fixture.open(writeProjectWithPlan(fixture.dir)));
        WorkspaceLayoutController &layout = fixture.layout();
        // The call is a toggle, so it runs only while the grid is open; otherwise it would open
        // the grid over the photo.
        if (fixture.page->tabs().view().projectGridOpen) {
            layout.toggleProjectGrid();
        }
        auto &workspace = dynamic_cast<KorvaneWorkspaceController &>(fixture.page->workspace());
        // A photo in the middle of the navigation, so both arrows take clicks.
        const ViewerCapture bathroom = fixture.page->tabs().view().package->captures.at(3);
        ASSERT_TRUE(waitFor(workspace.navigation().selectCaptureFromTree(bathroom)));
        // Selecting the capture is not enough: the photo's bytes must have arrived and the page
        // must be idle before positions are measured.
        ASSERT_TRUE(runUntil([&] {
            return !fixture.page->status().isBusy() && fixture.page->tabs().view().photoBytes;
        }));
        // Several rounds, because an event can queue a frame action and a frame action can post
        // new events.
        for (int i = 0; i < 5; ++i) {
            QApplication::processEvents();
            fixture.page->liveness().runFrameActions();
        }
        // Saved before the geometry checks, so a failing layout still leaves a picture to look at.
        testing::saveGallery(*fixture.page, u"floor-plan-card-1280x720"_s, u"floor-plan-views"_s);
        QWidget *card = fixture.page->findChild<QWidget *>(u"viewer-floor-plan-context"_s);
        ASSERT_NE(card, nullptr);
        ASSERT_TRUE(card->isVisible());
        // Card and arrows may have different parents, so both boxes are mapped to the page before
        // they are compared.
        const QRect cardBox(card->mapTo(fixture.page.get(), QPoint()), card->size());
        const QList<PhotoArrow *> arrows = shownArrows(*fixture.page);
        ASSERT_EQ(arrows.size(), 2);
        for (PhotoArrow *arrow : arrows) {
            const QRect arrowBox(arrow->mapTo(fixture.page.get(), QPoint()), arrow->size());
            EXPECT_FALSE(cardBox.intersects(arrowBox));
            // Nothing lies over the arrow's middle: a click there reaches it.
            QWidget *hit = fixture.page->childAt(arrowBox.center());
            // childAt gives the deepest widget at the point, which may be a child of the arrow. No
            // widget at all fails the check.
            EXPECT_TRUE(hit == arrow || arrow->isAncestorOf(hit));
        }
    }
    AccessibilitySettings::instance()->setFlags(std::nullopt);
}

} // namespace
} // namespace korvane
