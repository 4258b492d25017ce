/*
 * Checks what the page does with dropped files: open them as tabs, hand a photo to the project
 * tree or the floor plan, or refuse them with a status text. The tests call the drop handler
 * directly with paths and an optional position, then read the tabs, the status and the fixture's
 * log. What lies under the drop point is set by hand on the fixture's workspace.
 */
#include "shell/tabs/tabs_page_fixture.h"

#include "support/package_fixture.h"

#include <QBuffer>
#include <QFile>
#include <QImage>

namespace korvane {
namespace {

using namespace testing;

class PageDropsTest : public TabsPageTest
{
protected:
    void SetUp() override
    {
        TabsPageTest::SetUp();
        // Both files are written anew for each test, once the base class has set itself up.
        photo = writePhoto(u"Kuhinja.jpg"_s);
        package = PackageFixture::sample(2).writeTo(fixture.dir.filePath(u"Hiša.korvane"_s));
    }

    QString writePhoto(const QString &name)
    {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::darkRed);
        const QString path = fixture.dir.filePath(name);
        image.save(path, "JPEG");
        return path;
    }

    PageDrops &drops() { return page->openTabs().drops(); }
    PageTabs &tabs() { return page->tabs(); }

    QString photo;
    QString package;
};

TEST_F(PageDropsTest, AnUnsupportedFileAloneSaysSo)
{
    // No such PDF is ever written, so the refusal can't come from the file's content.
    drops().handleDroppedEvent({ { fixture.dir.filePath(u"Načrt.pdf"_s) }, QPointF(10, 10) });
    EXPECT_EQ(page->status().text(),
        u"Med spuščenimi datotekami ni podprte datoteke. Uporabi .korvane ali sliko."_s);
    EXPECT_TRUE(page->status().isError());
    EXPECT_TRUE(tabs().tabs().isEmpty());
}

TEST_F(PageDropsTest, APackageAndAPhotoOpenInDropOrder)
{
    drops().handleDroppedEvent(
        { { package, fixture.dir.filePath(u"notes.txt"_s), photo }, std::nullopt });
    // Opening goes on after the handler returns. The test waits for both tabs and for the page to
    // be idle; the text file between them is skipped, and the file opened last is the active tab.
    ASSERT_TRUE(runUntil([&] { return tabs().tabs().size() == 2 && !page->status().isBusy(); }));
    EXPECT_EQ(tabs().tabs().at(0)->path, package);
    EXPECT_EQ(tabs().tabs().at(1)->path, photo);
    EXPECT_EQ(tabs().activeIndex(), 1);
}

TEST_F(PageDropsTest, ADropWhileBusyDoesNothing)
{
    page->status().setBusy(true);
    const QString before = page->status().text();
    drops().handleDroppedEvent({ { fixture.dir.filePath(u"Načrt.pdf"_s) }, std::nullopt });
    drops().handleDroppedEvent({ { photo }, std::nullopt });
    // Gives work queued by the two drops a chance to run, so an opening started in spite of the
    // busy page would show in the checks below.
    QCoreApplication::processEvents();
    EXPECT_EQ(page->status().text(), before);
    EXPECT_TRUE(tabs().tabs().isEmpty());
}

TEST_F(PageDropsTest, PhotosDroppedOnTheTreeOrTheFloorPlanGoThere)
{
    // The tree takes one photo; other files beside it do not count.
    fixture.workspace->dropTarget = PagePhotoDropTarget{ u"folder-1"_s, std::nullopt };
    drops().handleDroppedEvent({ { photo, fixture.dir.filePath(u"a.txt"_s) }, QPointF(5, 5) });
    EXPECT_TRUE(fixture.log->contains(u"import "_s + photo + u" into folder-1"_s));
    // The same path twice counts as two photos: the tree's limit goes by the number of paths, not
    // of different files.
    drops().handleDroppedEvent({ { photo, photo }, QPointF(5, 5) });
    EXPECT_EQ(page->status().text(),
        u"Za dodajanje v projekt ali mapo spusti eno fotografijo naenkrat."_s);

    // A floor plan shown: one photo is linked to the point under it, two are refused.
    ViewerCapture plan;
    plan.capture.kind = KorvaneCaptureKind::floorPlan;
    tabs().view().selectedCapture = plan;
    // The tree target set above is still in place, so the link logged below also shows that the
    // floor plan goes before the tree.
    fixture.workspace->floorPlanPoint = NormalizedPoint{ 0.5, 0.5 };
    fixture.workspace->mutableCloudProject = true;
    drops().handleDroppedEvent({ { photo }, QPointF(5, 5) });
    EXPECT_TRUE(fixture.log->contains(u"link to floor plan "_s + photo));
    // A package beside the photo is refused as well, instead of being opened on its own.
    drops().handleDroppedEvent({ { photo, package }, QPointF(5, 5) });
    EXPECT_EQ(
        page->status().text(), u"Na tloris spusti eno fotografijo JPG, PNG ali WebP naenkrat."_s);

    // A project that may not be changed skips the plan; without a tree target the photo opens.
    fixture.workspace->mutableCloudProject = false;
    fixture.workspace->dropTarget.reset();
    drops().handleDroppedEvent({ { photo }, QPointF(5, 5) });
    ASSERT_TRUE(runUntil([&] { return tabs().tabs().size() == 1 && !page->status().isBusy(); }));
    EXPECT_EQ(tabs().tabs().first()->path, photo);
}

} // namespace
} // namespace korvane
