/*
 * Builds the viewer's root widget on faked services and checks what it puts around the page and
 * passes on to it: host widgets, inputs, lifecycle states, focus changes, language and title.
 * Start holds the fakes and makes the inputs; its page factory hands the root a RecordingPage and
 * keeps a pointer to it, so a test drives the app and then reads the page's records. Start has to
 * outlive the app, which gets pointers to its members and lambdas that capture it. The lifecycle
 * object is one shared instance, so the fixture sets it back to resumed after each test.
 */
#include "fake_cloud_service.h"
#include "support/gallery.h"

#include "look/viewer_launch_intro.h"
#include "look/viewer_tarnel_backdrop.h"
#include "markers/icon_catalog_host/viewer_icon_catalog_host.h"
#include "seasonal/host/viewer_winter_host.h"
#include "seasonal/tarnel_christmas_scope.h"
#include "shell/korvane_viewer_app.h"
#include "shell/viewer_app_lifecycle.h"
#include "shell/viewer_cloud_lifetime.h"
#include "shell/viewer_foreground_state.h"
#include "shell/viewer_lifecycle_observer.h"
#include "shell/viewer_update_controller.h"

#include <QApplication>
#include <QDialog>
#include <QLocale>
#include <QWindow>

#include <gtest/gtest.h>

namespace korvane {
namespace {

using testing::FakeCloudService;

// A page that records what the root hands it.
class RecordingPage : public QWidget, public ViewerLifecycleObserver
{
public:
    // Inside the initialiser's parentheses `inputs` is the parameter, which hides the member of
    // the same name. The page keeps its own value, so a test can still call the callbacks after
    // construction.
    explicit RecordingPage(ViewerPageInputs inputs)
        : inputs(std::move(inputs))
    {
    }

    // Records the state before forwarding it, as windowFocusChanged does with focus. A test can
    // thus compare the raw sequence of calls with the foreground answer that ViewerForegroundState
    // derives from it.
    void appLifecycleChanged(ViewerAppLifecycleState state) override
    {
        lifecycle.push_back(state);
        foreground.appLifecycleChanged(state);
    }
    void windowFocusChanged(ViewerViewId viewId, bool focused) override
    {
        focus.push_back({ viewId, focused });
        foreground.windowFocusChanged(viewId, focused);
    }

    ViewerPageInputs inputs;
    std::vector<ViewerAppLifecycleState> lifecycle;
    std::vector<std::pair<ViewerViewId, bool>> focus;
    ViewerForegroundState foreground;
};

// The root's inputs as the entry point gives them, with a recording page.
struct Start
{
    ViewerUpdateController controller{ QStringLiteral("DEV"), { QStringLiteral("0.9.69"), 104 },
        QUrl(QStringLiteral("https://updates.example/updates/viewer/dev/latest.json")), {} };
    FakeCloudService cloud;
    // Set when the root calls the page factory, so it stays null until an app has been built and
    // also when a test replaces the factory. The pointer is borrowed: the page ends up below the
    // app in the widget tree and goes with it.
    RecordingPage *page = nullptr;
    QStringList reportedPaths;
    int exits = 0;

    // The lambdas capture `this`, so a Start must stay where it is while an app uses its inputs.
    // Tests declare it before the app, and locals are destroyed in reverse order.
    KorvaneViewerAppInputs inputs(std::optional<WindowsTarnelBridgeLaunch> sibling = std::nullopt)
    {
        KorvaneViewerAppInputs in;
        // The intro is off for a background sibling request alone: no sibling gives true, a
        // sibling with background false gives true, and one with background true gives false.
        in.launchIntroEnabled = !(sibling && sibling->background);
        in.invitationId = QStringLiteral("2f1b9a52-8c1d-4e7a-9b3c-0d4e5f6a7b8c");
        in.initialPaths = { QStringLiteral("/projekti/stanovanje.korvane") };
        in.cloudService = &cloud;
        in.updateController = &controller;
        in.openPathsChanged = [this](const QStringList &paths) { reportedPaths = paths; };
        in.siblingLaunch = sibling;
        in.exit = [this] { ++exits; };
        in.pageFactory = [this](const ViewerPageInputs &pageInputs) {
            page = new RecordingPage(pageInputs);
            return page;
        };
        return in;
    }
};

// The wrappers from the page out to the window.
QStringList wrappersAround(const QWidget *page)
{
    // The walk starts at the page's parent, so names come innermost first and the page itself is
    // not listed. Widgets of other types are passed over in silence, which lets plain containers
    // sit between the hosts without failing a test.
    QStringList names;
    for (const QWidget *w = page->parentWidget(); w; w = w->parentWidget()) {
        if (dynamic_cast<const ViewerCloudLifetime *>(w)) {
            names << QStringLiteral("cloud lifetime");
        } else if (dynamic_cast<const ViewerUpdatePromptHost *>(w)) {
            names << QStringLiteral("update prompt");
        } else if (dynamic_cast<const ViewerTarnelBackdrop *>(w)) {
            names << QStringLiteral("backdrop");
        } else if (dynamic_cast<const ViewerIconCatalogHost *>(w)) {
            names << QStringLiteral("icon catalog");
        } else if (auto *intro = dynamic_cast<const ViewerLaunchIntro *>(w)) {
            // The intro host is in the tree even when the intro is disabled, so its flag and not
            // its presence decides the name.
            names << (intro->isIntroEnabled() ? QStringLiteral("intro")
                                              : QStringLiteral("no intro"));
        } else if (dynamic_cast<const ViewerWinterHost *>(w)) {
            names << QStringLiteral("winter");
        } else if (dynamic_cast<const KorvaneViewerApp *>(w)) {
            names << QStringLiteral("app");
        }
    }
    return names;
}

class KorvaneViewerAppTest : public ::testing::Test
{
protected:
    // Without this a test that ends in another state, such as the one that ends in detached, would
    // leave that state to the next test in the process.
    void TearDown() override
    {
        ViewerAppLifecycle::instance()->setState(ViewerAppLifecycleState::resumed);
    }
};

TEST_F(KorvaneViewerAppTest, WrapsThePageInItsHostsFromTheOutsideIn)
{
    const QStringList ordinary = { QStringLiteral("cloud lifetime"),
        QStringLiteral("update prompt"), QStringLiteral("backdrop"), QStringLiteral("icon catalog"),
        QStringLiteral("intro"), QStringLiteral("winter"), QStringLiteral("app") };
    // A background start keeps the intro host with the intro turned off but has no winter host at
    // all, so this list is one entry shorter: six names instead of seven.
    const QStringList background = { QStringLiteral("cloud lifetime"),
        QStringLiteral("update prompt"), QStringLiteral("backdrop"), QStringLiteral("icon catalog"),
        QStringLiteral("no intro"), QStringLiteral("app") };
    const QString request = QStringLiteral("C:/Temp/tarnel-request.json");
    const struct
    {
        const char *start;
        std::optional<WindowsTarnelBridgeLaunch> sibling;
        QStringList wrappers;
    } cases[] = {
        { "ordinary start", std::nullopt, ordinary },
        { "sibling request in the foreground", WindowsTarnelBridgeLaunch{ request, false },
            ordinary },
        { "background sibling request", WindowsTarnelBridgeLaunch{ request, true }, background },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.start);
        Start start;
        KorvaneViewerApp app(start.inputs(c.sibling));
        ASSERT_TRUE(start.page);
        EXPECT_EQ(app.page(), start.page);
        EXPECT_EQ(wrappersAround(start.page), c.wrappers);
        // Expected exactly when the intro is enabled: for the first two cases, not for the
        // background request.
        EXPECT_EQ(app.winterHost() != nullptr, !(c.sibling && c.sibling->background));
        // A background request has no decoration state anywhere.
        EXPECT_EQ(TarnelChristmasScope::maybeOf(start.page).has_value(),
            !(c.sibling && c.sibling->background));
        EXPECT_EQ(app.cloudLifetime()->cloudService(), &start.cloud);
        EXPECT_EQ(app.updatePromptHost()->controller(), &start.controller);
        if (app.winterHost()) {
            EXPECT_EQ(app.winterHost()->cloudService(), &start.cloud);
            // The app's lifecycle reaches the host: no motion in the background.
            ViewerAppLifecycle::instance()->setState(ViewerAppLifecycleState::paused);
            EXPECT_FALSE(app.winterHost()->isForeground());
            EXPECT_FALSE(app.winterHost()->state().animated);
            // Back to resumed within the loop, because TearDown runs after the last case and the
            // next app would otherwise be built in the paused state.
            ViewerAppLifecycle::instance()->setState(ViewerAppLifecycleState::resumed);
            EXPECT_TRUE(app.winterHost()->isForeground());
        }
    }
}

TEST_F(KorvaneViewerAppTest, HandsThePageItsInputs)
{
    Start start;
    const WindowsTarnelBridgeLaunch sibling{ QStringLiteral("C:/Temp/r.json"), false };
    KorvaneViewerApp app(start.inputs(sibling));
    const ViewerPageInputs &given = start.page->inputs;
    EXPECT_EQ(given.initialPaths, QStringList{ QStringLiteral("/projekti/stanovanje.korvane") });
    EXPECT_EQ(given.invitationId, QStringLiteral("2f1b9a52-8c1d-4e7a-9b3c-0d4e5f6a7b8c"));
    EXPECT_EQ(given.cloudService, &start.cloud);
    EXPECT_EQ(given.updateController, &start.controller);
    EXPECT_EQ(given.siblingLaunch, sibling);
    // Calling the page's copies of the callbacks shows that they still lead to Start: two paths go
    // in and reportedPaths holds two, then one exit call takes exits from 0 to 1.
    given.openPathsChanged({ QStringLiteral("/a.korvane"), QStringLiteral("/b.jpg") });
    EXPECT_EQ(start.reportedPaths.size(), 2);
    given.exit();
    EXPECT_EQ(start.exits, 1);
}

TEST_F(KorvaneViewerAppTest, IsSlovenianAndTitled)
{
    Start start;
    KorvaneViewerApp app(start.inputs());
    EXPECT_EQ(QLocale().language(), QLocale::Slovenian);
    EXPECT_EQ(QLocale().territory(), QLocale::Slovenia);
    EXPECT_EQ(app.windowTitle(), QStringLiteral("Korvane Viewer DEV"));
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QStringLiteral("Korvane Viewer DEV"));
    // Qt's own texts speak Slovenian too, the standard buttons included.
    const struct
    {
        const char *context;
        const char *text;
    } qtTexts[] = { { "QPlatformTheme", "Cancel" }, { "QPlatformTheme", "&Yes" },
        { "QFileDialog", "Back" } };
    for (const auto &qtText : qtTexts) {
        // QCoreApplication::translate returns the source text when it finds no translation, so a
        // result that differs from the source proves that one is installed for that context.
        EXPECT_NE(QCoreApplication::translate(qtText.context, qtText.text),
            QString::fromLatin1(qtText.text))
            << qtText.context << " " << qtText.text;
    }
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Prekliči"));
}

TEST_F(KorvaneViewerAppTest, HandsThePageLifecycleChanges)
{
    Start start;
    KorvaneViewerApp app(start.inputs());
    auto *lifecycle = ViewerAppLifecycle::instance();
    using enum ViewerAppLifecycleState;
    // The fixture starts from resumed, so each of the four states differs from the one before it
    // and is a real change. The page must get them in this order, with none merged or left out.
    for (auto state : { inactive, hidden, resumed, detached }) {
        lifecycle->setState(state);
    }
    EXPECT_EQ(start.page->lifecycle,
        (std::vector<ViewerAppLifecycleState>{ inactive, hidden, resumed, detached }));
    EXPECT_EQ(start.cloud.releases(), 1) << "detaching releases the cloud service";
}

TEST_F(KorvaneViewerAppTest, FocusMovesBetweenViewsNotWithinOne)
{
    Start start;
    KorvaneViewerApp app(start.inputs());
    app.resize(400, 300);
    // Both windows and the dialog are shown first because windowHandle() returns null until a
    // widget has a native window, and a null handle means lost focus in the calls below.
    app.show();
    QWidget other;
    other.show();
    QDialog dialogOfApp(&app);
    dialogOfApp.show();
    const ViewerViewId appView = viewerViewIdOf(&app);
    const ViewerViewId otherView = viewerViewIdOf(&other);
    ASSERT_NE(appView, otherView);
    EXPECT_EQ(viewerViewIdOf(&dialogOfApp), appView);
    // The foreground state has to know its own view before the focus calls, since it judges each
    // change by the view id that comes with it.
    start.page->foreground.setViewId(viewerViewIdOf(start.page));
    EXPECT_EQ(start.page->foreground.viewId(), appView);

    app.focusWindowChanged(app.windowHandle());
    // The call above only sets a known start with the app's view focused. What it recorded is
    // dropped so that the next check sees the dialog's effect alone.
    start.page->focus.clear();
    app.focusWindowChanged(dialogOfApp.windowHandle());
    EXPECT_TRUE(start.page->focus.empty()) << "a dialog of the window keeps the view focused";

    app.focusWindowChanged(other.windowHandle());
    using Focus = std::vector<std::pair<ViewerViewId, bool>>;
    // Moving to another view takes two reports in this order: the old view loses focus, then the
    // new one gains it.
    EXPECT_EQ(start.page->focus, (Focus{ { appView, false }, { otherView, true } }));
    EXPECT_FALSE(start.page->foreground.isForeground());

    start.page->focus.clear();
    // A null window means that no window of the application has focus. Only the other view had it,
    // so a single loss is reported and the app's view is not mentioned again.
    app.focusWindowChanged(nullptr);
    EXPECT_EQ(start.page->focus, (Focus{ { otherView, false } }));
    EXPECT_FALSE(start.page->foreground.isForeground()) << "another view changes nothing";

    // The dialog belongs to the app's view, so focus on it brings the page back to the foreground
    // although the main window itself was not focused.
    app.focusWindowChanged(dialogOfApp.windowHandle());
    EXPECT_TRUE(start.page->foreground.isForeground());
}

TEST_F(KorvaneViewerAppTest, Gallery)
{
    // Each pass builds a fresh app and differs only in the intro: one picture is taken after
    // finish(), the other with the intro held partway at 0.3.
    for (const bool duringIntro : { false, true }) {
        Start start;
        KorvaneViewerAppInputs inputs = start.inputs();
        inputs.pageFactory = {}; // the placeholder page
        KorvaneViewerApp app(std::move(inputs));
        EXPECT_EQ(app.page()->objectName(), QStringLiteral("viewer-page-placeholder"));
        app.resize(960, 600);
        app.show();
        if (duringIntro) {
            app.launchIntro()->seek(0.3);
        } else {
            app.launchIntro()->finish();
        }
        testing::saveGallery(app,
            duringIntro ? QStringLiteral("app-root-intro") : QStringLiteral("app-root"),
            QStringLiteral("shell"));
    }
}

} // namespace
} // namespace korvane
