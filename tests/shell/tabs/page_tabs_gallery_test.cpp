/*
 * Drives a page with tabs in two ways and saves a picture of each result with saveGallery. The
 * startup test builds its environment in a temporary folder, starts the window and waits until the
 * sample's tab is open and the status is idle. The photo test takes its page from TabsPageFixture
 * and opens a drawn JPEG through the file opener. In both, files are written before the page looks
 * for them, and the asynchronous opening is waited for before the tabs are read.
 */
#include "base/background_work.h"
#include "shell/tabs/tabs_page_fixture.h"

#include "cloud/viewer_cloud_gateway.h"
#include "look/viewer_launch_intro.h"
#include "look/viewer_theme_scope.h"
#include "shell/korvane_viewer_app.h"
#include "shell/tabs/page_tabs_view.h"
#include "shell/tabs/viewer_workspace_tabs.h"
#include "shell/viewer_startup.h"
#include "support/gallery.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace testing;

// The program as started with the bundled sample project on its command line: the page opens it
// in a tab and reports it as the one open path.
TEST(PageTabsStartup, TheSampleGivenAtStartOpensInATab)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString sample = folder.filePath(u"sample.korvane"_s);
    ASSERT_TRUE(QFile::copy(QStringLiteral(KORVANE_SAMPLE_PACKAGE), sample));
    ViewerStartupEnvironment environment;
    environment.paths = AppPaths(PathPolicy::portable(), folder.filePath(u"LocalAppData"_s));
    // The argument given to the startup is the bare name "sample.korvane". It resolves against
    // this folder, which is why the open path is expected to equal the full `sample` path.
    environment.workingDir = folder.path();
    environment.now = [] { return Instant::fromMilliseconds(1765000000000); };
    environment.consumeRelaunchPaths = [] { return QStringList(); };
    environment.initializeCloud = [] { return std::unique_ptr<ViewerCloudGateway>(); };
    // A request to exit must not end the test process, so it does nothing here.
    environment.exitProcess = [](int) {};

    PageServices services;
    services.settingsStore = [&folder] {
        return std::make_unique<ViewerSettingsStore>(folder.filePath(u"settings"_s));
    };
    {
        ViewerStartup startup(
            { u"sample.korvane"_s }, environment, KorvaneViewerPage::factory(services));
        KorvaneViewerApp *window = startup.start();
        ASSERT_NE(window, nullptr);
        // The page declares no meta-object of its own, so it is found by its name.
        QPointer<KorvaneViewerPage> page = dynamic_cast<KorvaneViewerPage *>(
            window->findChild<QWidget *>(u"korvane-viewer-page"_s));
        ASSERT_NE(page, nullptr);
        // The wait also ends if the page is destroyed: the QPointer turns null and `!page` stops
        // the evaluation before it is dereferenced. The assertion after the loop then tells that
        // case from a finished opening.
        ASSERT_TRUE(runUntil([&] {
            return !page
                || (startup.openPaths() == QStringList{ sample } && !page->tabs().tabs().isEmpty()
                    && !page->status().isBusy());
        }));
        ASSERT_TRUE(page);
        EXPECT_EQ(page->tabs().tabs().first()->path, sample);
        EXPECT_EQ(page->status().text(), u"Projekt je preverjen in pripravljen."_s);
        const ViewerWorkspaceTabs *strip = page->openTabs().view()->strip();
        ASSERT_EQ(strip->count(), 1);
        EXPECT_TRUE(strip->isVisible());
        // The launch intro plays over the first screen; end it as "Preskoči" does.
        for (QWidget *child : window->findChildren<QWidget *>()) {
            if (auto *intro = dynamic_cast<ViewerLaunchIntro *>(child)) {
                intro->finish();
            }
        }
        QApplication::processEvents();
        saveGallery(*window, u"startup-sample-tab"_s, u"shell"_s);
        delete window;
    }
    // Waits for work still running in the pool while `folder` exists, since the folder is removed
    // when the test returns.
    korvane::backgroundPool()->waitForDone();
}

TEST(PageTabsGallery, AStandalonePhotoTab)
{
    applyViewerTheme(*qApp);
    TabsPageFixture fixture;
    // A photo with something to see: a floor, a wall and a window.
    QImage photo(1200, 800, QImage::Format_RGB32);
    photo.fill(QColor(0xd9, 0xcf, 0xbf));
    {
        // The block ends the painter before the image is saved.
        QPainter painter(&photo);
        painter.fillRect(QRect(0, 520, 1200, 280), QColor(0x8a, 0x6a, 0x4b));
        painter.fillRect(QRect(420, 140, 360, 260), QColor(0x9c, 0xc3, 0xe0));
        painter.setPen(QPen(Qt::white, 16));
        painter.drawRect(QRect(420, 140, 360, 260));
    }
    const QString path = fixture.dir.filePath(u"Dnevna soba.jpg"_s);
    ASSERT_TRUE(photo.save(path, "JPEG"));
    const auto page = fixture.make();
    page->resize(1000, 640);
    page->show();
    page->liveness().runFrameActions();
    // openPath finishes later, so the tab count is read after the wait.
    ASSERT_TRUE(waitFor(page->openTabs().opener().openPath(path)));
    ASSERT_EQ(page->tabs().tabs().size(), 1);
    saveGallery(*page, u"standalone-photo-tab"_s, u"shell"_s);
}

} // namespace
} // namespace korvane
