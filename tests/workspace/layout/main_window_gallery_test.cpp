/*
 * Drives the real window through its main states and saves a picture of each, while checking that
 * parts do not overlap and that texts and tiles are not cut short. One parameterised suite builds
 * the page through `MainWindowFixture` for two sizes and two brightnesses; the startup tests go
 * through `ViewerStartup` with a sample package; the last test draws the tab strip alone. Page
 * work finishes asynchronously, so the tests wait for a state with `runUntil` and then settle
 * events and frame actions before saving. The accessibility flags are shared by the process and
 * must be cleared after each test that sets them.
 */
#include "base/background_work.h"
#include "workspace/layout/main_window_fixture.h"

#include "look/viewer_launch_intro.h"
#include "shell/controls/photo_arrow.h"
#include "shell/controls/viewer_photo_navigation.h"
#include "shell/korvane_viewer_app.h"
#include "shell/tabs/viewer_workspace_tabs.h"
#include "shell/tree/project_tree_capture_tile.h"
#include "shell/viewer_startup.h"
#include "support/gallery.h"
#include "workspace/capture_navigation_controller.h"
#include "workspace/layout/elided_text.h"
#include "workspace/layout/presentation_view.h"
#include "workspace/layout/workspace_centre.h"
#include "workspace/layout/workspace_top_bar.h"

#include <QFile>

#include <QVBoxLayout>

namespace korvane {
namespace {

using namespace Qt::StringLiterals;
using testing::MainWindowFixture;
using testing::runUntil;
using testing::saveGallery;
using testing::waitFor;
using testing::writeProject;

const QString s_folder = u"workspace-layout"_s;

// One run of the suite. Brightness and width both go into the picture names and the test names, so
// two cases with equal brightness need different widths.
struct GalleryCase
{
    Brightness brightness;
    QSize size;
};

class MainWindowGallery : public ::testing::TestWithParam<GalleryCase>
{
protected:
    static void SetUpTestSuite() { applyViewerTheme(*qApp); }
    void SetUp() override
    {
        // Set before the page is made, so that no transition is already running and no picture
        // catches one half way.
        AccessibilitySettings::instance()->setFlags(
            AccessibilityFlags{ .disableAnimations = true });
        fixture.make(GetParam().size);
        // Needs the page as its argument, so it can only follow `make()`.
        setThemeBrightness(fixture.page.get(), GetParam().brightness);
        fixture.page->resize(GetParam().size);
        settle();
    }
    // Clears the override, which would otherwise stay in force for later tests in the same
    // process.
    void TearDown() override { AccessibilitySettings::instance()->setFlags(std::nullopt); }

    // The state "grid" in the dark case of 1024 by 700 gives "main-window-grid-dark-1024".
    QString name(const QString &state) const
    {
        const GalleryCase &shown = GetParam();
        return u"main-window-"_s + state + u'-'
            + (shown.brightness == Brightness::dark ? u"dark"_s : u"light"_s) + u'-'
            + QString::number(shown.size.width());
    }

    // Events can queue frame actions and frame actions can cause new events, so the two alternate.
    // The count is fixed at five rounds: this lets short chains finish but does not wait for
    // background work, which needs `runUntil`.
    void settle()
    {
        for (int i = 0; i < 5; ++i) {
            QApplication::processEvents();
            fixture.page->liveness().runFrameActions();
        }
    }

    void save(const QString &state)
    {
        settle();
        saveGallery(*fixture.page, name(state), s_folder);
    }

    // No widget may lie over a sibling of the top bar's row or leave the window.
    void expectNoOverlap()
    {
        WorkspaceScreen *screen = fixture.screen();
        const QRect window = fixture.page->rect();
        // The casts give both pointers one type, which the braced list needs.
        for (QWidget *part : { static_cast<QWidget *>(screen->topBar()),
                 static_cast<QWidget *>(screen->centre()) }) {
            // A widget's own position is relative to its parent, so the corner is mapped to the
            // page before it is compared with the page's rectangle.
            const QRect box(part->mapTo(fixture.page.get(), QPoint(0, 0)), part->size());
            EXPECT_TRUE(window.contains(box)) << part->objectName().toStdString();
        }
        const QRect bar(
            screen->topBar()->mapTo(fixture.page.get(), QPoint(0, 0)), screen->topBar()->size());
        const QRect centre(
            screen->centre()->mapTo(fixture.page.get(), QPoint(0, 0)), screen->centre()->size());
        // Touching edges pass: a bar of height 48 at y 0 covers rows 0 to 47, and a centre
        // starting at y 48 shares none of them.
        EXPECT_FALSE(bar.intersects(centre));
    }

    MainWindowFixture fixture;
};

// The steps build on one another in a single window: each picture starts from the tabs and the
// mode that the step before left behind.
TEST_P(MainWindowGallery, HomeProjectGridCaptureStandaloneAndPresentation)
{
    save(u"home"_s);

    ASSERT_TRUE(fixture.open(writeProject(
        fixture.dir, u"kranj.korvane"_s, u"Hiša Kranj – pritličje in mansarda"_s, 6, 1)));
    ASSERT_TRUE(fixture.open(writeProject(fixture.dir, u"bled.korvane"_s, u"Vila Bled"_s, 3, 7)));
    WorkspaceLayoutController &layout = fixture.layout();
    // A project may open on its grid or on a photo. Toggling without this check would close a grid
    // that is already open.
    if (!fixture.page->tabs().view().projectGridOpen) {
        layout.toggleProjectGrid();
    }
    ASSERT_TRUE(runUntil([&] { return fixture.page->tabs().view().projectGridOpen; }));
    layout.rebuild();
    save(u"grid"_s);
    expectNoOverlap();

    layout.toggleProjectGrid();
    // Edit mode is switched on only once a capture is shown, as the picture is meant to have both.
    ASSERT_TRUE(runUntil([&] { return layout.facts().captureShown(); }));
    layout.toggleEditorMode();
    ASSERT_TRUE(fixture.page->tabs().view().editMode);
    save(u"capture-editing"_s);
    expectNoOverlap();
    layout.toggleEditorMode();

    // A standalone photo in a third tab.
    const QString photo = fixture.dir.filePath(u"terasa.jpg"_s);
    {
        // The inner block destroys the QFile, which flushes and closes it, before the page opens
        // the same path.
        QFile file(photo);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const std::string bytes = testing::photoJpeg(11, QSize(800, 600));
        file.write(bytes.data(), qint64(bytes.size()));
    }
    // `fixture.open()` would also accept an open project grid as its end state; here the photo's
    // bytes themselves must have arrived.
    ASSERT_TRUE(waitFor(fixture.page->openPath(photo)));
    ASSERT_TRUE(runUntil([&] {
        return !fixture.page->status().isBusy() && fixture.page->tabs().view().photoBytes;
    }));
    ASSERT_EQ(fixture.screen()->centre()->shownRow(), CentreRow::standalone);
    save(u"standalone"_s);
    expectNoOverlap();

    layout.setPresentationMode(true);
    ASSERT_TRUE(fixture.screen()->showsPresentation());
    // The picture is of the window's own size, not of the offscreen screen's.
    fixture.page->showNormal();
    // Presentation puts the window in full screen, where its size is not the test's to choose.
    // Once it is back to normal the resize takes effect, while the page goes on presenting.
    fixture.page->resize(GetParam().size);
    save(u"presentation"_s);
    fixture.page->resize(720, GetParam().size.height());
    // Only the width in the state changes: the suffix still comes from the parameter, as in
    // "main-window-presentation-720-light-1280".
    save(u"presentation-720"_s);
    layout.setPresentationMode(false);
}

INSTANTIATE_TEST_SUITE_P(Sizes, MainWindowGallery,
    ::testing::Values(GalleryCase{ Brightness::light, QSize(1280, 800) },
        GalleryCase{ Brightness::dark, QSize(1280, 800) },
        GalleryCase{ Brightness::light, QSize(1024, 700) },
        GalleryCase{ Brightness::dark, QSize(1024, 700) }),
    [](const auto &info) {
        // Test names may hold only letters, digits and underscores and must be unique, hence
        // "dark_1024" and not the hyphens of the picture names.
        return std::string(info.param.brightness == Brightness::dark ? "dark" : "light") + "_"
            + std::to_string(info.param.size.width());
    });

// The program as started with the bundled sample on its command line, in a window of `size`.
class ProgramWithSample
{
public:
    // Runs the whole start and stops early when a step gives nothing. A test must therefore check
    // `page`, `opened` and `screen` before using them.
    explicit ProgramWithSample(QSize size)
    {
        applyViewerTheme(*qApp);
        AccessibilitySettings::instance()->setFlags(
            AccessibilityFlags{ .disableAnimations = true });
        // The copy lies in the temporary folder that is also the working directory, so the bare
        // name "sample.korvane" can serve as the argument. A constructor cannot use ASSERT_TRUE,
        // which returns from the function, so a failed copy is reported and the start goes on.
        EXPECT_TRUE(QFile::copy(
            QStringLiteral(KORVANE_SAMPLE_PACKAGE), m_folder.filePath(u"sample.korvane"_s)));
        ViewerStartupEnvironment environment;
        environment.paths = AppPaths(PathPolicy::portable(), m_folder.filePath(u"LocalAppData"_s));
        environment.workingDir = m_folder.path();
        // A fixed clock gives each run the same current time.
        environment.now = [] { return Instant::fromMilliseconds(1765000000000); };
        environment.consumeRelaunchPaths = [] { return QStringList(); };
        // A null gateway: the program starts with no cloud service, unlike the signed-in account
        // of `MainWindowFixture`.
        environment.initializeCloud = [] { return std::unique_ptr<ViewerCloudGateway>(); };
        // Does nothing, so a request to exit cannot end the test process.
        environment.exitProcess = [](int) {};
        PageServices services;
        // The makers capture `this` and read `m_folder` when they are called, so the object must
        // stay in place while the program runs.
        services.settingsStore = [this] {
            return std::make_unique<ViewerSettingsStore>(m_folder.filePath(u"settings"_s));
        };
        services.recentFilesStore = [this] {
            return std::make_unique<PageRecentFilesStore>(m_folder.filePath(u"recent"_s));
        };
        services.draftStore = [] { return std::make_unique<MemoryViewerDraftStore>(); };
        services.workspace = KorvaneWorkspaceController::factory();
        m_startup = std::make_unique<ViewerStartup>(
            QStringList{ u"sample.korvane"_s }, environment, KorvaneViewerPage::factory(services));
        window = m_startup->start();
        if (!window) {
            return;
        }
        window->resize(size);
        page = dynamic_cast<KorvaneViewerPage *>(
            window->findChild<QWidget *>(u"korvane-viewer-page"_s));
        if (!page) {
            return;
        }
        // Stays false when the wait runs out. A tab alone is not enough: the page must be idle and
        // have either a photo or the grid to show.
        opened = runUntil([this] {
            return !page->tabs().tabs().isEmpty() && !page->status().isBusy()
                && (page->tabs().view().photoBytes || page->tabs().view().projectGridOpen);
        });
        for (QWidget *child : window->findChildren<QWidget *>()) {
            // The intro is ended by hand so that it does not play on into the pictures. The cast
            // is tried on each widget because it works without a meta-object of the class.
            if (auto *intro = dynamic_cast<ViewerLaunchIntro *>(child)) {
                intro->finish();
            }
        }
        screen = dynamic_cast<WorkspaceScreen *>(page->workspaceView());
    }

    ~ProgramWithSample()
    {
        // The window goes first, and `page` and `screen` with it as its descendants; then the
        // startup object. Waiting for the pool afterwards lets running jobs end before `m_folder`
        // removes the files.
        delete window;
        m_startup.reset();
        korvane::backgroundPool()->waitForDone();
        AccessibilitySettings::instance()->setFlags(std::nullopt);
    }

    // Dereferences `page`, so call it only after the test has checked that pointer.
    void settle()
    {
        for (int i = 0; i < 5; ++i) {
            QApplication::processEvents();
            page->liveness().runFrameActions();
        }
    }

    KorvaneViewerApp *window = nullptr;
    KorvaneViewerPage *page = nullptr;
    WorkspaceScreen *screen = nullptr;
    bool opened = false;

private:
    // Declared before `m_startup` so that it is destroyed after it.
    QTemporaryDir m_folder;
    std::unique_ptr<ViewerStartup> m_startup;
};

// The program as started with the bundled sample on its command line shows the project.
TEST(MainWindowStartup, TheSampleGivenAtStartShowsItsProject)
{
    ProgramWithSample program(QSize(1280, 800));
    ASSERT_NE(program.page, nullptr);
    ASSERT_TRUE(program.opened);
    ASSERT_NE(program.screen, nullptr);
    EXPECT_TRUE(program.screen->isVisible());
    EXPECT_EQ(program.screen->centre()->shownRow(), CentreRow::project);
    EXPECT_EQ(program.screen->tabs()->count(), 1);
    program.settle();
    saveGallery(*program.window, u"program-sample"_s, s_folder);
}

// At the default window size, after every photo of the sample has been shown (which opens
// every room's section in the tree): names, titles and labels are whole and every tile keeps
// its size.
TEST(MainWindowStartup, TheSampleAtTheDefaultSizeAfterVisitingEveryPhoto)
{
    ProgramWithSample program(QSize(1280, 720));
    ASSERT_NE(program.page, nullptr);
    ASSERT_TRUE(program.opened);
    auto &workspace = dynamic_cast<KorvaneWorkspaceController &>(program.page->workspace());
    // A copy of the list, so the loop does not depend on the page's view, which changes with each
    // selection.
    const QList<ViewerCapture> captures = program.page->tabs().view().package->captures;
    if (program.page->tabs().view().projectGridOpen) {
        workspace.layout()->toggleProjectGrid();
    }
    ASSERT_TRUE(runUntil([&] { return workspace.layout()->facts().captureShown(); }));
    for (const ViewerCapture &capture : captures) {
        // The future ends the selection itself; the wait after it covers the page becoming idle
        // with a photo loaded.
        ASSERT_TRUE(waitFor(workspace.navigation().selectCaptureFromTree(capture)));
        ASSERT_TRUE(runUntil([&] {
            return !program.page->status().isBusy() && program.page->tabs().view().photoBytes;
        }));
        program.settle();
        saveGallery(*program.window,
            u"program-sample-1280x720-"_s + capture.capture.displayPhotoName(), s_folder);
    }
    QWidget *tree = program.window->findChild<QWidget *>(u"viewer-project-tree"_s);
    ASSERT_NE(tree, nullptr);
    int tiles = 0;
    for (ProjectTreeCaptureTile *tile : tree->findChildren<ProjectTreeCaptureTile *>()) {
        // Asks whether the tile would show if the tree did, which leaves out tiles inside closed
        // sections. The count below thus equals the number of captures only when the sections
        // holding them are open.
        if (tile->isVisibleTo(tree)) {
            SCOPED_TRACE(tile->objectName().toStdString());
            // A tile squeezed by its layout would differ from its own size hint.
            EXPECT_EQ(tile->size(), tile->sizeHint());
            ++tiles;
        }
    }
    EXPECT_EQ(tiles, captures.size());
    for (ViewerWorkspaceTabEntry *entry :
        program.window->findChildren<ViewerWorkspaceTabEntry *>()) {
        // A shortened title would differ from the tab's full one, so equality means that nothing
        // was cut.
        EXPECT_EQ(entry->shownTitle(), entry->tab().title);
    }
    ViewerPhotoNavigation *navigation = nullptr; // a widget without a meta-object of its own
    for (QWidget *widget : program.window->findChildren<QWidget *>()) {
        // Keeps the first match and leaves it alone for the rest of the loop.
        navigation = navigation ? navigation : dynamic_cast<ViewerPhotoNavigation *>(widget);
    }
    ASSERT_NE(navigation, nullptr);
    EXPECT_EQ(navigation->shownLabel(), navigation->labelText());

    workspace.layout()->setPresentationMode(true);
    // Here the program's window, not the page, is taken out of full screen and resized, because
    // the page lies inside it.
    program.window->showNormal();
    program.window->resize(1280, 720);
    program.settle();
    ASSERT_TRUE(program.screen->showsPresentation());
    EXPECT_EQ(program.screen->presentation()->title()->shownText(),
        program.screen->presentation()->title()->text());
    saveGallery(*program.window, u"program-sample-1280x720-presentation"_s, s_folder);
}

TEST(WorkspaceTabsGallery, StripStates)
{
    applyViewerTheme(*qApp);
    // Each brightness gets a new frame, which deletes its strips when it goes out of scope at the
    // end of the round.
    for (Brightness brightness : { Brightness::light, Brightness::dark }) {
        QWidget frame;
        setThemeBrightness(&frame, brightness);
        frame.setAutoFillBackground(true);
        auto *column = new QVBoxLayout(&frame);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(16);
        // A project restored from a draft beside the same project opened again.
        const QList<ViewerWorkspaceTab> tabs{ { u"a"_s, u"Hiša Kranj"_s, false, true },
            { u"e"_s, u"Hiša Kranj"_s, true, true, u"Obnovljeni osnutek"_s },
            { u"b"_s, u"Vila Bled – zelo dolgo ime projekta, ki ga je treba skrajšati"_s, true,
                true },
            { u"c"_s, u"terasa.jpg"_s, false, false }, { u"d"_s, u"Pisarna"_s, true, true } };
        for (int state = 0; state < 3; ++state) {
            auto *strip = new ViewerWorkspaceTabs;
            // State 0 marks tab 1, the restored draft; state 1 passes -1, the index of no tab;
            // state 2 marks tab 2, the one with the very long title.
            strip->setTabs(tabs, state == 0 ? 1 : state == 1 ? -1 : 2);
            strip->setEnabled(state != 2); // the last row: the page is busy
            // The layout hands the strip to `frame`, which owns it from here on.
            column->addWidget(strip);
        }
        // The fixed width of 960 leaves the five tabs limited room, so the long title is seen
        // beside its neighbours.
        frame.resize(960, 220);
        frame.show();
        QApplication::processEvents();
        saveGallery(frame,
            u"tab-strip-"_s + (brightness == Brightness::dark ? u"dark"_s : u"light"_s), s_folder);
    }
}

} // namespace
} // namespace korvane
