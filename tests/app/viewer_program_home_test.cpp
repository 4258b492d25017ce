// The program as its main builds it, started without files: its first screen is the home
// screen, and closing the last tab comes back to it; a project opened from it shows its grid.
#include "app/wiring/viewer_program_wiring.h"
#include "base/background_work.h"
#include "home/local_library_section.h"
#include "home/welcome_panel.h"
#include "look/accessibility_settings.h"
#include "look/viewer_launch_intro.h"
#include "look/viewer_theme_scope.h"
#include "shell/korvane_viewer_app.h"
#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_liveness.h"
#include "shell/page/page_services.h"
#include "shell/page/page_status.h"
#include "shell/tabs/page_open_tabs.h"
#include "shell/tabs/page_sessions.h"
#include "shell/viewer_startup.h"
#include "support/event_waits.h"
#include "support/gallery.h"

#include <QApplication>
#include <QFile>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace Qt::StringLiterals;
using testing::runUntil;
using testing::waitFor;

// Starts the program on a fresh temporary folder for each test and takes it down afterwards. A
// failed assertion in SetUp skips the test body but still runs TearDown, which therefore copes
// with a null window and an empty startup.
class ProgramHomeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        applyViewerTheme(*qApp);
        AccessibilitySettings::instance()->setFlags(
            AccessibilityFlags{ .disableAnimations = true });
        const AppPaths paths(PathPolicy::portable(), folder.filePath(u"LocalAppData"_s));
        wiring = std::make_unique<ViewerProgramWiring>(paths);
        ViewerStartupEnvironment environment;
        environment.paths = paths;
        environment.workingDir = folder.path();
        environment.now = [] { return Instant::fromMilliseconds(1765000000000); };
        environment.consumeRelaunchPaths = [] { return QStringList(); };
        environment.exitProcess = [](int) {};
        // The wiring hands back a whole environment in place of the one given, so the updater and
        // the icon catalog are cleared after this call, not before.
        environment = wiring->startUp(std::move(environment));
        environment.updateService = {}; // no update host, no icon catalog host in a test
        environment.iconCatalog = {};
        startup = std::make_unique<ViewerStartup>(
            QStringList(), environment, KorvaneViewerPage::factory(wiring->pageServices()));
        window = startup->start();
        ASSERT_NE(window, nullptr);
        window->resize(1280, 720);
        // The page is looked up by its object name; the cast gives null if the widget of that name
        // has another class, and the next assertion catches both cases.
        page = dynamic_cast<KorvaneViewerPage *>(
            window->findChild<QWidget *>(u"korvane-viewer-page"_s));
        ASSERT_NE(page, nullptr);
        for (QWidget *child : window->findChildren<QWidget *>()) {
            if (auto *intro = dynamic_cast<ViewerLaunchIntro *>(child)) {
                intro->finish();
            }
        }
        settle();
    }

    void TearDown() override
    {
        // The window is deleted before the start-up that made it, and pool work is finished before
        // the wiring and the temporary folder go with the fixture.
        delete window;
        startup.reset();
        korvane::backgroundPool()->waitForDone();
        // The settings object is shared by the whole process, so the flags set in SetUp would
        // otherwise reach later tests.
        AccessibilitySettings::instance()->setFlags(std::nullopt);
    }

    void settle()
    {
        for (int i = 0; i < 5; ++i) {
            QApplication::processEvents();
            page->liveness().runFrameActions();
        }
    }

    // Looks through all widgets with the home name, since a hidden one may be among them, and
    // gives the first visible one. Null means that no home screen is on show.
    WelcomePanel *homeScreen() const
    {
        for (QWidget *widget : window->findChildren<QWidget *>(u"viewer-home"_s)) {
            auto *home = dynamic_cast<WelcomePanel *>(widget);
            if (home && home->isVisible()) {
                return home;
            }
        }
        return nullptr;
    }

    QTemporaryDir folder;
    std::unique_ptr<ViewerProgramWiring> wiring;
    std::unique_ptr<ViewerStartup> startup;
    KorvaneViewerApp *window = nullptr;
    KorvaneViewerPage *page = nullptr;
};

TEST_F(ProgramHomeTest, StartedWithoutFilesItShowsTheHomeScreenAndComesBackToIt)
{
    ASSERT_TRUE(runUntil([&] { return homeScreen() != nullptr; }));
    EXPECT_TRUE(homeScreen()->localSection()->isVisible());
    testing::saveGallery(*window, u"program-first-screen"_s, u"home"_s);

    // The package is opened from a copy in the temporary folder, so nothing the program writes
    // there can change the shared sample.
    const QString sample = folder.filePath(u"sample.korvane"_s);
    ASSERT_TRUE(QFile::copy(QStringLiteral(KORVANE_SAMPLE_PACKAGE), sample));
    ASSERT_TRUE(waitFor(page->openPath(sample)));
    // The open path's result alone is not enough: the tab must be listed and the page no longer
    // busy before the screen is judged.
    ASSERT_TRUE(
        runUntil([&] { return page->tabs().tabs().size() == 1 && !page->status().isBusy(); }));
    settle();
    EXPECT_EQ(homeScreen(), nullptr) << "the tab fills the centre";

    // Index 0 is the one open tab, as the wait above made sure.
    ASSERT_TRUE(waitFor(page->openTabs().sessions().closeSession(0)));
    settle();
    ASSERT_TRUE(runUntil([&] { return homeScreen() != nullptr; }));
    EXPECT_TRUE(page->tabs().tabs().isEmpty());
}

// The sample's three photos in its project grid fit the default window and a larger one:
// the grid leaves nothing to scroll.
TEST_F(ProgramHomeTest, TheSamplesGridFitsTheWindowWithoutAScrollBar)
{
    const QString sample = folder.filePath(u"sample.korvane"_s);
    ASSERT_TRUE(QFile::copy(QStringLiteral(KORVANE_SAMPLE_PACKAGE), sample));
    ASSERT_TRUE(waitFor(page->openPath(sample)));
    ASSERT_TRUE(
        runUntil([&] { return !page->tabs().tabs().isEmpty() && !page->status().isBusy(); }));
    ASSERT_TRUE(page->tabs().view().projectGridOpen);
    for (const QSize size : { QSize(1280, 720), QSize(1600, 1000) }) {
        window->resize(size);
        // The grid must be laid out for the new size before its scroll range is read.
        settle();
        const QList<QScrollArea *> grids = window->findChildren<QScrollArea *>(
            QRegularExpression(u"^viewer-project-grid-scroll-"_s));
        // The name is matched by its prefix, as its ending varies. Exactly one match makes first()
        // valid and shows that no second grid was left behind.
        ASSERT_EQ(grids.size(), 1);
        // A maximum of 0 leaves the bar a range of 0 to 0, which means the content is no taller
        // than the viewport.
        EXPECT_EQ(grids.first()->verticalScrollBar()->maximum(), 0) << size.width();
        testing::saveGallery(*window,
            u"program-sample-grid-"_s + QString::number(size.width()) + u'x'
                + QString::number(size.height()),
            u"home"_s);
    }
}

} // namespace
} // namespace korvane
