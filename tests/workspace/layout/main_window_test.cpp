#include "workspace/layout/main_window_fixture.h"

#include "model/viewer_tarnel_door_plan.h"
#include "review/review_failure.h"
#include "review/review_gateway.h"
#include "shell/controls/viewer_topbar_action_button.h"
#include "shell/tabs/page_file_opener.h"
#include "shell/tabs/page_open_tabs.h"
#include "shell/tabs/viewer_workspace_tabs.h"
#include "shell/tree/korvane_project_tree.h"
#include "shell/viewer_animated_side_panel.h"
#include "shell/viewer_loading_bar.h"
#include "support/review_gateway_stub.h"
#include "workspace/layout/elided_text.h"
#include "workspace/layout/presentation_view.h"
#include "workspace/layout/surface_plate.h"
#include "workspace/layout/workspace_centre.h"
#include "workspace/layout/workspace_top_bar.h"

#include <QTest>

namespace korvane {
namespace {

using namespace Qt::StringLiterals;
using testing::MainWindowFixture;
using testing::runUntil;
using testing::waitFor;
using testing::writeProject;

class MainWindowTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { applyViewerTheme(*qApp); }
    void SetUp() override
    {
        AccessibilitySettings::instance()->setFlags(
            AccessibilityFlags{ .disableAnimations = true });
        fixture.make();
    }
    void TearDown() override { AccessibilitySettings::instance()->setFlags(std::nullopt); }

    // A key as the keyboard gives it to the focused widget, shortcuts first.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget *target = QApplication::focusWidget();
        if (!target || !fixture.screen()->isAncestorOf(target)) {
            target = fixture.screen();
        }
        QTest::keyClick(target, key, modifiers);
        QApplication::processEvents();
    }

    MainWindowFixture fixture;
};

TEST_F(MainWindowTest, TwoProjectsTabsEditModeAndPresentation)
{
    WorkspaceScreen *screen = fixture.screen();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->isVisible());
    // Nothing open: the home screen, no tab strip, no title.
    EXPECT_EQ(screen->centre()->shownRow(), CentreRow::home);
    EXPECT_FALSE(screen->tabs()->isVisible());
    EXPECT_FALSE(screen->topBar()->title()->isVisible());
    ASSERT_NE(screen->topBar()->buttonFor(TopBarAction::account), nullptr);

    const QString first = writeProject(fixture.dir, u"prvi.korvane"_s, u"Hiša Kranj"_s, 3, 1);
    const QString second = writeProject(fixture.dir, u"drugi.korvane"_s, u"Vila Bled"_s, 2, 5);
    ASSERT_TRUE(fixture.open(first));
    ASSERT_TRUE(fixture.open(second));
    EXPECT_EQ(fixture.page->status().text(), u"Preverjen vir je prikazan."_s);
    ASSERT_EQ(screen->tabs()->count(), 2);
    EXPECT_TRUE(screen->tabs()->isVisible());
    EXPECT_EQ(screen->tabs()->activeIndex(), 1);
    EXPECT_EQ(screen->topBar()->title()->text(), u"Vila Bled"_s);
    EXPECT_EQ(screen->centre()->shownRow(), CentreRow::project);

    // Keyboard: focus the first tab and choose it with Space.
    screen->tabs()->entryAt(0)->setFocus();
    press(Qt::Key_Space);
    ASSERT_TRUE(runUntil([&] { return fixture.page->tabs().activeIndex() == 0; }));
    ASSERT_TRUE(runUntil([&] { return !fixture.page->status().isBusy(); }));
    EXPECT_EQ(screen->tabs()->activeIndex(), 0);
    EXPECT_EQ(screen->topBar()->title()->text(), u"Hiša Kranj"_s);

    // Show a capture (from the grid when the project opened on it).
    if (fixture.page->tabs().view().projectGridOpen) {
        fixture.layout().toggleProjectGrid();
        ASSERT_TRUE(runUntil([&] { return fixture.layout().facts().captureShown(); }));
    }
    ASSERT_TRUE(runUntil([&] { return fixture.layout().facts().captureShown(); }));
    EXPECT_EQ(screen->centre()->shownArea(), ProjectArea::captureView);
    QWidget *photo = screen->photo();
    ASSERT_NE(photo, nullptr);
    EXPECT_TRUE(photo->isVisible());

    // Edit mode opens the editor panel beside the layer rail, and closing it closes the panel.
    ViewerAnimatedSidePanel *rightPanel = screen->centre()->rightPanel();
    EXPECT_EQ(rightPanel->panel(), nullptr);
    ViewerTopbarActionButton *edit = screen->topBar()->buttonFor(TopBarAction::editMode);
    ASSERT_NE(edit, nullptr);
    edit->config().onPressed();
    ASSERT_TRUE(fixture.page->tabs().view().editMode);
    EXPECT_EQ(rightPanel->panel(), static_cast<QWidget *>(screen->centre()->editorSurface()));
    EXPECT_EQ(rightPanel->shownAmount(), 1);
    EXPECT_EQ(screen->topBar()->buttonFor(TopBarAction::editMode)->config().tooltip,
        u"Zapri uredniška orodja"_s);
    screen->topBar()->buttonFor(TopBarAction::editMode)->config().onPressed();
    EXPECT_FALSE(fixture.page->tabs().view().editMode);
    EXPECT_EQ(rightPanel->panel(), nullptr);
    EXPECT_EQ(rightPanel->shownPanel(), nullptr);

    // F11 into presentation and Escape out; the photo view moves along and survives.
    screen->centre()->setFocus();
    press(Qt::Key_F11);
    EXPECT_TRUE(screen->showsPresentation());
    EXPECT_EQ(fixture.page->status().text(),
        u"Predstavitev je vključena. Za izhod pritisni F11 ali Escape."_s);
    EXPECT_FALSE(fixture.page->status().isError());
    EXPECT_EQ(screen->photo(), photo);
    EXPECT_TRUE(screen->presentation()->isAncestorOf(photo));
    EXPECT_TRUE(fixture.page->window()->isFullScreen());
    press(Qt::Key_Escape);
    EXPECT_FALSE(screen->showsPresentation());
    EXPECT_EQ(fixture.page->status().text(), u"Predstavitev je zaključena."_s);
    EXPECT_FALSE(fixture.page->window()->isFullScreen());
    EXPECT_TRUE(screen->centre()->isAncestorOf(photo));

    // Busy: the bar runs across the top of the body and the tab strip takes no taps.
    fixture.page->status().setBusy(true);
    EXPECT_TRUE(screen->busyBar()->isVisible());
    EXPECT_EQ(screen->busyBar()->height(), 2);
    EXPECT_FALSE(screen->tabs()->isEnabled());
    fixture.page->status().setBusy(false);
    EXPECT_FALSE(screen->busyBar()->isVisible());
}

// After a restart the page reopens a cloud project for the draft a killed window left, in a tab
// of its own behind the home screen, which shows no tab strip. Opening the project from the home
// screen opens its latest revision's download: another file than the one the restored tab holds
// once the tab has published its edit (the tab then holds the journal's copy), so the project
// stands in two tabs of one title, and the restored one says so under its title. The very file
// the restored tab holds shows that tab again.
TEST_F(MainWindowTest, ARestoredDraftsTabIsToldApartFromTheProjectOpenedBesideIt)
{
    struct Case
    {
        const char *what;
        bool sameFile;
    };
    for (const Case &row : { Case{ "another file of the project", false },
             Case{ "the file the restored tab holds", true } }) {
        SCOPED_TRACE(row.what);
        MainWindowFixture window;
        window.make();
        KorvaneViewerPage &page = *window.page;
        const QString name = u"Vzorčno stanovanje"_s;
        const QString restored = writeProject(window.dir, u"osnutek.korvane"_s, name, 2, 1);
        const QString latest = writeProject(window.dir, u"zadnja.korvane"_s, name, 2, 1);
        const PageOpenRequest cloud{ .cloudOwnerId = u"user-1"_s,
            .cloudProjectId = u"projekt-1"_s,
            .recentOrigin = ViewerRecentFileOrigin::korvaneCloud };
        ASSERT_TRUE(
            waitFor(page.openTabs().opener().openKorvanePath(restored, cloud, u"okno-ubito"_s)));
        ASSERT_TRUE(runUntil([&] { return !page.status().isBusy(); }));
        window.layout().showProjectLibrary(); // as the resume leaves the page
        EXPECT_FALSE(window.screen()->tabs()->isVisible());

        ASSERT_TRUE(
            waitFor(page.openTabs().opener().openPath(row.sameFile ? restored : latest, cloud)));
        ASSERT_TRUE(runUntil([&] { return !page.status().isBusy(); }));
        ViewerWorkspaceTabs *strip = window.screen()->tabs();
        ASSERT_TRUE(runUntil([&] { return strip->isVisible(); }));
        if (row.sameFile) {
            ASSERT_EQ(strip->count(), 1);
            EXPECT_EQ(strip->activeIndex(), 0);
            EXPECT_EQ(strip->entryAt(0)->shownNote(), u"Obnovljeni osnutek"_s);
            continue;
        }
        ASSERT_EQ(strip->count(), 2);
        EXPECT_EQ(strip->activeIndex(), 1);
        EXPECT_EQ(strip->entryAt(0)->shownTitle(), name);
        EXPECT_EQ(strip->entryAt(1)->shownTitle(), name);
        EXPECT_EQ(strip->entryAt(0)->shownNote(), u"Obnovljeni osnutek"_s);
        EXPECT_EQ(strip->entryAt(1)->shownNote(), QString());
        EXPECT_NE(strip->entryAt(0)->accessibleLabel(), strip->entryAt(1)->accessibleLabel());
    }
}

// A team service that acts for nobody and reviews nothing.
class IdleTeamGateway : public ViewerCloudTeamGateway, public testing::ReviewGatewayStub
{
public:
    std::optional<QString> currentAccountId() const override { return std::nullopt; }
    ReviewGateway &reviewGateway() override { return *this; }
    void dispose() override { }
};

TEST_F(MainWindowTest, TheProjectLibraryIsShownFromATabOrTheInboxOnce)
{
    WorkspaceLayoutController &layout = fixture.layout();
    // The plain home screen already shows: nothing changes.
    fixture.page->status().setStatus(u"Prejšnje sporočilo"_s, false);
    layout.showProjectLibrary();
    EXPECT_EQ(fixture.page->status().text(), u"Prejšnje sporočilo"_s);

    ASSERT_TRUE(fixture.open(writeProject(fixture.dir, u"prvi.korvane"_s, u"Hiša Kranj"_s, 3, 1)));
    fixture.page->tabs().view().selectedSpaceId = u"space-1"_s;
    layout.showProjectLibrary();
    EXPECT_TRUE(fixture.page->tabs().isShowingHome());
    EXPECT_EQ(fixture.screen()->centre()->shownRow(), CentreRow::home);
    EXPECT_EQ(fixture.page->status().text(), u"Knjižnica projektov je odprta."_s);
    EXPECT_FALSE(fixture.page->status().isError());
    EXPECT_EQ(fixture.page->tabs().activeTab()->view.selectedSpaceId, u"space-1"_s)
        << "the tab's view is saved";

    // From the cloud inbox view on the home screen: back to the projects.
    layout.setCloudInboxOpen(true);
    fixture.page->status().setStatus(u"Nabiralnik"_s, false);
    layout.showProjectLibrary();
    EXPECT_FALSE(layout.facts().inboxOpen);
    EXPECT_EQ(fixture.page->status().text(), u"Knjižnica projektov je odprta."_s);

    // Not while the page is busy.
    layout.setCloudInboxOpen(true);
    fixture.page->status().setBusy(true);
    layout.showProjectLibrary();
    EXPECT_TRUE(layout.facts().inboxOpen);
    fixture.page->status().setBusy(false);
}

TEST_F(MainWindowTest, TheTeamsButtonShowsWhileTheCloudHasATeamGateway)
{
    EXPECT_EQ(fixture.screen()->topBar()->buttonFor(TopBarAction::teams), nullptr);
    IdleTeamGateway teams;
    fixture.cloud.teams = &teams;
    fixture.layout().rebuild();
    ASSERT_TRUE(runUntil(
        [&] { return fixture.screen()->topBar()->buttonFor(TopBarAction::teams) != nullptr; }));
    EXPECT_TRUE(fixture.layout().facts().teamGateway);
    fixture.cloud.teams = nullptr;
    fixture.layout().rebuild();
    ASSERT_TRUE(runUntil(
        [&] { return fixture.screen()->topBar()->buttonFor(TopBarAction::teams) == nullptr; }));
}

TEST_F(MainWindowTest, PresentationNeedsACaptureOnScreen)
{
    fixture.layout().setPresentationMode(true);
    EXPECT_FALSE(fixture.layout().isPresenting());
    EXPECT_FALSE(fixture.screen()->showsPresentation());
    // Switching off is always allowed and changes nothing when already off.
    const quint64 generation = fixture.page->status().generation();
    fixture.layout().setPresentationMode(false);
    EXPECT_EQ(fixture.page->status().generation(), generation);
}

// Floor plans whose every plan has one marker, "from-the-plans", linked to photo "linked".
class OneMarkerFloorPlans : public WorkspaceFloorPlans
{
public:
    FloorPlanMarkerLinks markerLinks() const override
    {
        return {
            .projectedMarkers =
                [](const KorvaneCapture &) {
                    return QList<ViewerTarnelDoor>{ ViewerTarnelDoor::fromJson(
                        Json{ { "id", "from-the-plans" }, { "label", "M4" }, { "kind", "measure" },
                            { "x", 0.5 }, { "y", 0.5 } }) };
                },
            .anchorPhotoCaptureIds =
                [](const QList<KorvaneCapture> &, const KorvaneCapture &) {
                    return QHash<QString, QStringList>{ { u"from-the-plans"_s, { u"linked"_s } } };
                },
        };
    }
};

TEST_F(MainWindowTest, TheProjectTreeReadsMarkerLinksFromTheFloorPlans)
{
    MainWindowFixture withPlans;
    withPlans.make(QSize(1280, 800), [](KorvaneWorkspaceSeams &seams) {
        seams.floorPlans = std::make_unique<OneMarkerFloorPlans>();
    });
    ASSERT_TRUE(
        withPlans.open(writeProject(withPlans.dir, u"hisa.korvane"_s, u"Hiša Kranj"_s, 2, 2)));
    if (withPlans.page->tabs().view().projectGridOpen) {
        withPlans.layout().toggleProjectGrid();
    }
    KorvaneProjectTree *tree = nullptr;
    ASSERT_TRUE(runUntil(
        [&] { return (tree = withPlans.page->findChild<KorvaneProjectTree *>()) != nullptr; }));
    const FloorPlanMarkerLinks &links = tree->inputs().markerLinks;
    ASSERT_TRUE(links.projectedMarkers);
    ASSERT_TRUE(links.anchorPhotoCaptureIds);
    const QList<ViewerTarnelDoor> markers = links.projectedMarkers(KorvaneCapture());
    ASSERT_EQ(markers.size(), 1);
    EXPECT_EQ(markers.first().id(), u"from-the-plans"_s);
    EXPECT_EQ(links.anchorPhotoCaptureIds({}, KorvaneCapture()).value(u"from-the-plans"_s),
        QStringList{ u"linked"_s });

    // Without floor plans the tree is given none.
    auto *plain = fixture.page.get();
    ASSERT_TRUE(fixture.open(writeProject(fixture.dir, u"vila.korvane"_s, u"Vila Bled"_s, 1, 1)));
    if (plain->tabs().view().projectGridOpen) {
        fixture.layout().toggleProjectGrid();
    }
    KorvaneProjectTree *plainTree = nullptr;
    ASSERT_TRUE(runUntil(
        [&] { return (plainTree = plain->findChild<KorvaneProjectTree *>()) != nullptr; }));
    EXPECT_FALSE(plainTree->inputs().markerLinks.projectedMarkers);
}

} // namespace
} // namespace korvane
