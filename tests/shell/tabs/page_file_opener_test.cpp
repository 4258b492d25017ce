/*
 * Checks how a page opens packages and photos by path: the choice by file type, when two paths
 * mean one tab, size limits, broken files, draft writers, shared projects and thumbnails. Openings
 * run as futures; a test waits for one to finish and then reads the tabs, the view, the status and
 * the fixture's log. Files are written to the fixture's folder, which stays when remake() replaces
 * the page.
 */
#include "base/background_work.h"
#include "shell/tabs/tabs_page_fixture.h"

#include "look/viewer_theme_scope.h"
#include "model/korvane_viewer_package_reader.h"
#include "shell/error_message.h"
#include "shell/tabs/standalone_photo.h"
#include "support/package_fixture.h"
#include "teams/viewer_team_opened_project.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace testing;

// Encodes an image of one colour in memory. Equal sizes are expected to give equal bytes, which a
// test below uses to compare the photo it opened with a fresh encoding.
QByteArray jpegBytes(const QSize &size = QSize(48, 32))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

class PageFileOpenerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { applyViewerTheme(*qApp); }

    // Packages free their folders on worker threads: let them finish before the folder goes.
    void TearDown() override
    {
        // The page goes first, since letting go of its packages may queue the very work the next
        // line waits for.
        page.reset();
        korvane::backgroundPool()->waitForDone();
    }

    void SetUp() override { remake(); }

    // Puts a new page without tabs on the same fixture, so the cases of a table do not see each
    // other's tabs. Settings made on the old page's parts, such as the path policy, have to be
    // made again.
    void remake()
    {
        page = fixture.make();
        page->liveness().runFrameActions();
        // Relative names given to the opener are resolved against the fixture's folder instead of
        // the folder the tests were started in.
        opener().setWorkingDirectory(fixture.dir.path());
    }

    PageFileOpener &opener() { return page->openTabs().opener(); }
    PageSessions &sessions() { return page->openTabs().sessions(); }
    PageTabs &tabs() { return page->tabs(); }

    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = fixture.dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // A package of three photos; the second is named like a floor plan, so it is shown first.
    QString writePackage(const QString &name, PackageFixture package = samplePackage())
    {
        return package.writeTo(fixture.dir.filePath(name));
    }

    static PackageFixture samplePackage()
    {
        // Captures are numbered from 0, so the renamed one is capture-1, the id that the log
        // entries below name.
        PackageFixture package = PackageFixture::sample(3);
        package.captures[1].capture.photoName = u"Tloris pritličja"_s;
        return package;
    }

    // True means only that the opening came to its end. A refused or broken file also gives true;
    // the tab count and the status tell whether it was opened.
    bool open(const QString &path, const PageOpenRequest &request = {})
    {
        return waitFor(opener().openPath(path, request));
    }

    TabsPageFixture fixture;
    std::unique_ptr<KorvaneViewerPage> page;
};

TEST_F(PageFileOpenerTest, OpensByThePathsKindInAnyLetterCase)
{
    struct Case
    {
        QString name;
        QByteArray bytes; // none: a package
        int tabs;
        QString status;
    };
    const Case cases[] = {
        { u"Hiša.korvane"_s, {}, 1, u"Projekt je preverjen in pripravljen."_s },
        { u"HIŠA.KORVANE"_s, {}, 1, u"Projekt je preverjen in pripravljen."_s },
        { u"Slika.JPEG"_s, jpegBytes(), 1,
            u"Fotografija je odprta. Za odpiranje naslednje spusti novo datoteko."_s },
        { u"Načrt.pdf"_s, "%PDF-1.7", 0,
            u"Vrsta datoteke ni podprta. Uporabi .korvane, JPG, PNG ali WebP."_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        remake();
        // A default-built QByteArray is null, which marks the package rows; the others bring their
        // own bytes.
        const QString path = c.bytes.isNull() ? writePackage(c.name) : writeFile(c.name, c.bytes);
        ASSERT_TRUE(open(c.name)); // relative to the working folder
        EXPECT_EQ(tabs().tabs().size(), c.tabs);
        EXPECT_EQ(page->status().text(), c.status);
        EXPECT_FALSE(page->status().isBusy());
        if (c.tabs == 1) {
            // Opened by its bare name, the tab still holds the full path.
            EXPECT_EQ(tabs().tabs().first()->path, path);
        }
    }
}

// Under Windows rules two paths differing in case are one file: the tab is shown again. Under
// POSIX rules they are two files and two tabs.
TEST_F(PageFileOpenerTest, ACaseOnlyDuplicateFollowsThePathPolicy)
{
    const QString lower = writeFile(u"slika.jpg"_s, jpegBytes());
    const QString upper = writeFile(u"SLIKA.jpg"_s, jpegBytes(QSize(20, 20)));
    for (bool windows : { true, false }) {
        SCOPED_TRACE(windows ? "windows" : "portable");
        remake();
        // Set after remake(), because the policy belongs to the sessions of the new page. Choosing
        // it here runs both rules whatever the platform's own is.
        sessions().setPathPolicy(windows ? PathPolicy::windows() : PathPolicy::portable());
        ASSERT_TRUE(open(lower));
        ASSERT_TRUE(open(upper));
        EXPECT_EQ(tabs().tabs().size(), windows ? 1 : 2);
        // With one tab, the path of the first opening stays, although the second file was asked
        // for in other letters.
        EXPECT_EQ(tabs().tabs().last()->path, windows ? lower : upper);
        // Opening the same path once more only shows its tab.
        sessions().activateSession(0);
        ASSERT_TRUE(open(upper));
        EXPECT_EQ(tabs().activeIndex(), windows ? 0 : 1);
    }
}

// Every spelling of an open file shows its tab again, a package's and a photo's alike.
TEST_F(PageFileOpenerTest, AnotherSpellingOfAnOpenFileShowsItsTab)
{
    // The folder has to exist, because some file systems resolve sub/.. only through a real
    // folder.
    QDir(fixture.dir.path()).mkdir(u"sub"_s);
    const QString package = writePackage(u"Vzorec.korvane"_s);
    const QString photo = writeFile(u"Slika.jpg"_s, jpegBytes());
    const QString folder = fixture.dir.path();
    for (const QString &name : { u"Vzorec.korvane"_s, u"Slika.jpg"_s }) {
        SCOPED_TRACE(name.toStdString());
        remake();
        ASSERT_TRUE(open(name));
        const QStringList spellings = { u"./"_s + name, u"sub/../"_s + name,
            folder + u"/./"_s + name, folder + u"//"_s + name, u"sub/.././/"_s + name };
        for (const QString &spelling : spellings) {
            SCOPED_TRACE(spelling.toStdString());
            sessions().activateSession(0);
            ASSERT_TRUE(open(spelling));
            EXPECT_EQ(tabs().tabs().size(), 1);
        }
        // After five more openings the tab still holds the plain full path, not one of the other
        // spellings.
        EXPECT_EQ(tabs().tabs().first()->path, name == u"Slika.jpg"_s ? photo : package);
    }
}

// Sparse files: the length is checked before a byte is read.
TEST_F(PageFileOpenerTest, APhotoMustHoldOneByteTo200MiB)
{
    const QByteArray header = jpegBytes();
    struct Case
    {
        qint64 length;
        bool opens;
    };
    // Both sides of the limits: an empty file and one byte too many are refused, while exactly the
    // maximum still opens.
    const Case cases[] = {
        { 0, false },
        { kMaxStandalonePhotoBytes + 1, false },
        { kMaxStandalonePhotoBytes, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.length);
        remake();
        const QString path = fixture.dir.filePath(u"photo-%1.jpg"_s.arg(c.length));
        {
            // The inner block closes the file, and so writes out its data, before the page opens
            // it.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            if (c.length > 0) {
                file.write(header);
            }
            // Stretches the small JPEG to the wanted length without writing the bytes between; for
            // length 0 nothing was written before.
            ASSERT_TRUE(file.resize(c.length));
        }
        ASSERT_TRUE(open(path));
        EXPECT_EQ(tabs().tabs().size(), c.opens ? 1 : 0);
        if (!c.opens) {
            EXPECT_EQ(page->status().text(),
                u"Fotografije ni mogoče odpreti: Fotografija je prazna ali presega varnostno "
                u"omejitev 200 MB."_s);
            EXPECT_TRUE(page->status().isError());
        }
        // Removed in each round, so the large files don't pile up in the folder.
        QFile::remove(path);
    }
}

TEST_F(PageFileOpenerTest, AStandalonePhotoTabShowsItsOneCapture)
{
    const QString path = writeFile(u"Kopalnica.jpg"_s, jpegBytes(QSize(64, 40)));
    ASSERT_TRUE(open(path));
    ASSERT_EQ(tabs().tabs().size(), 1);
    const PageTab &tab = *tabs().tabs().first();
    // The id comes from the path under the platform's own policy, as this test sets no other.
    EXPECT_EQ(tab.id, PathPolicy::native().identity(path));
    EXPECT_EQ(tab.title, u"Kopalnica.jpg"_s);
    const PageViewState &view = tabs().view();
    EXPECT_EQ(view.imagePath, path);
    // A single photo has no package behind it: the view holds the path and the bytes themselves,
    // with a made-up capture of a fixed id.
    EXPECT_EQ(view.package, nullptr);
    EXPECT_FALSE(view.projectGridOpen);
    ASSERT_TRUE(view.selectedCapture);
    EXPECT_EQ(view.selectedCapture->capture.id, u"standalone-image"_s);
    EXPECT_EQ(view.selectedCapture->capture.imageWidth, 64);
    EXPECT_EQ(view.selectedCapture->mediaType, u"image/jpeg"_s);
    EXPECT_EQ(view.photoBytes, jpegBytes(QSize(64, 40)));
    EXPECT_EQ(
        view.visibleLayerIds.value(u"standalone-image"_s), QSet<QString>{ u"layer-korvanes"_s });
    EXPECT_TRUE(fixture.log->contains(u"invalidate selection"_s));
    // The entry in the recent files may arrive after the opening has finished, so it is polled
    // for.
    ASSERT_TRUE(runUntil([&] { return fixture.recent && !fixture.recent->entries.isEmpty(); }));
    EXPECT_EQ(fixture.recent->entries.first().kind, ViewerRecentFileKind::image);
    EXPECT_EQ(fixture.recent->entries.first().displayName, u"Kopalnica.jpg"_s);
}

TEST_F(PageFileOpenerTest, APackageOpensOnItsGridWithItsFirstCaptureSelectedBehind)
{
    const PackageFixture package = samplePackage();
    const QString path = writePackage(u"Stanovanje.korvane"_s, package);
    ASSERT_TRUE(open(path));
    ASSERT_EQ(tabs().tabs().size(), 1);
    EXPECT_EQ(page->status().text(), u"Projekt je preverjen in pripravljen."_s);
    EXPECT_FALSE(page->status().isError());
    EXPECT_FALSE(page->status().isBusy());
    const PageTab &tab = *tabs().tabs().first();
    EXPECT_EQ(tab.title, u"Stanovanje Novak"_s);
    EXPECT_EQ(tab.id, PathPolicy::native().identity(path));
    EXPECT_TRUE(tabs().view().projectGridOpen);
    ASSERT_NE(tabs().view().package, nullptr);
    // Keeps only the four kinds of entries whose order matters; other log lines may come between
    // them without failing the test.
    const QStringList steps = fixture.log->filter(
        QRegularExpression(u"^(refresh structure|select|restore draft|recent)"_s));
    // The structure is refreshed while the page is still busy, then the first capture is selected,
    // the draft restored for this tab id, and the file noted as recent last. It is capture-1
    // because of its floor plan name.
    EXPECT_EQ(steps,
        (QStringList{ u"refresh structure while busy"_s, u"select capture-1"_s,
            u"restore draft "_s + tab.id, u"recent "_s + path }));
    // Every photo is queued for extraction in the background.
    const PagePackage opened = tabs().view().package;
    EXPECT_TRUE(runUntil([&] {
        return std::all_of(opened->captures.cbegin(), opened->captures.cend(),
            [](const ViewerCapture &capture) { return QFileInfo::exists(capture.sourcePath); });
    }));
    ASSERT_TRUE(waitFor(sessions().closeSession(0)));
}

TEST_F(PageFileOpenerTest, ABrokenPackageOpensNoTab)
{
    // Starts with the signature of a ZIP entry, but no archive follows.
    const QString path = writeFile(u"Pokvarjen.korvane"_s, "PK\x03\x04 not really a package");
    std::exception_ptr expected;
    try {
        // The reader is run directly on the same file to get the error it raises. The status is
        // then compared with that error's message, so the test does not fix its wording.
        KorvaneViewerPackageReader().openPackage(path, true);
    } catch (...) {
        expected = std::current_exception();
    }
    // Without an error here there would be no message to compare with.
    ASSERT_TRUE(expected);
    ASSERT_TRUE(open(path));
    EXPECT_TRUE(tabs().tabs().isEmpty());
    EXPECT_EQ(
        page->status().text(), u"Projekta ni mogoče odpreti: "_s + viewerErrorMessage(expected));
    EXPECT_TRUE(page->status().isError());
    EXPECT_FALSE(page->status().isBusy());
}

TEST_F(PageFileOpenerTest, OpeningWhileBusyDoesNothing)
{
    const QString package = writePackage(u"A.korvane"_s);
    const QString photo = writeFile(u"a.jpg"_s, jpegBytes());
    page->status().setBusy(true);
    const qsizetype before = fixture.log->size();
    // The future is not waited for: a busy page has to refuse at once and return one that is
    // already finished.
    EXPECT_TRUE(opener().openPath(package).isFinished());
    EXPECT_TRUE(opener().openPath(photo).isFinished());
    EXPECT_TRUE(tabs().tabs().isEmpty());
    // Looks only at entries added since the count was taken, as building the page may have logged
    // some.
    EXPECT_EQ(fixture.log->mid(before), QStringList());
    // The refused openings must not clear the busy state, which belongs to other work.
    EXPECT_TRUE(page->status().isBusy());
}

TEST_F(PageFileOpenerTest, APackageOpenedForADraftWriterCarriesItInItsId)
{
    const QString path = writePackage(u"Oblak.korvane"_s);
    ASSERT_TRUE(waitFor(opener().openKorvanePath(
        path, { .cloudOwnerId = u"owner-1"_s, .cloudProjectId = u"cloud-1"_s }, u"writer-7"_s)));
    ASSERT_EQ(tabs().tabs().size(), 1);
    const PageTab &tab = *tabs().tabs().first();
    // The writer is added to the path's identity, so the same file opened with and without a draft
    // writer has two different ids.
    EXPECT_EQ(tab.id, PathPolicy::native().identity(path) + u"|draft:writer-7"_s);
    EXPECT_EQ(tab.draftWriterId, u"writer-7"_s);
    EXPECT_EQ(tabs().view().cloudProjectId, u"cloud-1"_s);
    EXPECT_EQ(tabs().view().cloudOwnerId, u"owner-1"_s);
    ASSERT_TRUE(waitFor(sessions().closeSession(0)));
}

TEST_F(PageFileOpenerTest, FirstViewOfUnorganizedAndEmptyPackages)
{
    const QString inbox = writePackage(u"Neurejeno.korvane"_s);
    fixture.workspace->unorganized = true;
    ASSERT_TRUE(open(inbox));
    EXPECT_TRUE(fixture.log->contains(u"unorganized grid"_s));
    // The space after select matters: the filter finds parts of entries, and without it an entry
    // such as invalidate selection would match too.
    EXPECT_TRUE(fixture.log->filter(u"select "_s).isEmpty());
    fixture.workspace->unorganized = false;

    // With no captures there is nothing to select, so only the grid opens. The log still holds the
    // entries of the first package, and the check below covers both.
    const QString empty = writePackage(u"Prazen.korvane"_s, PackageFixture::sample(0));
    ASSERT_TRUE(open(empty));
    EXPECT_EQ(tabs().tabs().size(), 2);
    EXPECT_TRUE(tabs().view().projectGridOpen);
    EXPECT_TRUE(fixture.log->filter(u"select "_s).isEmpty());
    // Closed from the back, so the index of the remaining tab stays 0.
    ASSERT_TRUE(waitFor(sessions().closeSession(1)));
    ASSERT_TRUE(waitFor(sessions().closeSession(0)));
}

TEST_F(PageFileOpenerTest, ASharedProjectLeavesOutArchivedPhotosAndTheRecentFiles)
{
    const QString path = writePackage(u"Deljen.korvane"_s);
    // Builds the same shared project each time except for its id: owner-2, with capture-1 as its
    // one archived photo.
    const auto shared = [&](const QString &projectId) {
        return std::make_shared<ViewerTeamOpenedProject>(
            ViewerTeamSharedProject{ { u"owner-2"_s, projectId }, { u"capture-1"_s } }, path,
            QString());
    };
    // The id project-1 fits the sample package, and the refusal of project-9 below shows that the
    // two are compared.
    ASSERT_TRUE(open(path, { .sharedProject = shared(u"project-1"_s) }));
    ASSERT_EQ(tabs().tabs().size(), 1);
    EXPECT_TRUE(tabs().tabs().first()->isTeamShared());
    // capture-1 would be the floor plan by name, but it is archived.
    EXPECT_TRUE(fixture.log->contains(u"select capture-0"_s));
    // The opening above has finished by now, so an entry for the recent files would already be in
    // the log if that step ran as it does for a package of one's own.
    EXPECT_TRUE(fixture.log->filter(u"recent "_s).isEmpty());
    ASSERT_TRUE(waitFor(sessions().closeSession(0)));

    // A download of another project, and an account change during the opening, open nothing.
    ASSERT_TRUE(open(path, { .sharedProject = shared(u"project-9"_s) }));
    EXPECT_TRUE(tabs().tabs().isEmpty());
    EXPECT_TRUE(page->status().text().startsWith(u"Projekta ni mogoče odpreti: "_s));
    EXPECT_TRUE(page->status().isError());
    // Stays set to the end of the test: the same project that opened above now fails only because
    // of the account change.
    fixture.sync->changeAccountDuringOpen = true;
    ASSERT_TRUE(open(path, { .sharedProject = shared(u"project-1"_s) }));
    EXPECT_TRUE(tabs().tabs().isEmpty());
    EXPECT_TRUE(page->status().isError());
}

TEST_F(PageFileOpenerTest, PlainThumbnailsAreAtMost320PixelsWide)
{
    struct Case
    {
        QSize image;
        QSize thumbnail;
    };
    // The first image is halved to fit 320 and keeps its proportions; the second is already
    // narrower and is not enlarged.
    const Case cases[] = { { QSize(640, 480), QSize(320, 240) },
        { QSize(200, 100), QSize(200, 100) } };
    for (const Case &c : cases) {
        const QFuture<std::optional<QByteArray>> png =
            PageFileOpener::thumbnailPng(jpegBytes(c.image));
        ASSERT_TRUE(waitFor(png));
        // The result has to be tested before it is read, as an optional without a value stands for
        // a failed thumbnail.
        ASSERT_TRUE(png.result());
        EXPECT_EQ(QImage::fromData(*png.result(), "PNG").size(), c.thumbnail);
    }
    // Bytes that are no image end in a finished future with an empty result, not in an exception.
    const QFuture<std::optional<QByteArray>> none = PageFileOpener::thumbnailPng("nothing");
    ASSERT_TRUE(waitFor(none));
    EXPECT_FALSE(none.result());
}

} // namespace
} // namespace korvane
