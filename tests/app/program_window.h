/*
 * Builds and starts the program for a test, and takes it down again. The constructor makes the
 * wiring, lets it fill the start-up environment, replaces parts of that environment and starts the
 * window. The caller's cloud factory is wrapped in initializeCloud: start-up receives ownership of
 * the service, while the wiring gets a plain pointer that cloud() reads through. The window and
 * page pointers may be null after construction, so a test checks them before use.
 */
#pragma once

#include "app/wiring/viewer_program_wiring.h"
#include "base/background_work.h"
#include "cloud/viewer_cloud_service.h"
#include "look/accessibility_settings.h"
#include "look/viewer_launch_intro.h"
#include "look/viewer_theme_scope.h"
#include "shell/korvane_viewer_app.h"
#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_liveness.h"
#include "shell/viewer_startup.h"
#include "teams/window/viewer_teams_window.h"
#include "transfer/viewer_cloud_transfers.h"

#include <QApplication>
#include <QDir>

#include <functional>
#include <memory>

namespace korvane::testing {

// The program as its main builds it from the wiring table, in a folder of its own (no updater,
// the built-in icons), with its launch intro finished. Its cloud service is the one `makeCloud`
// makes for the start-up's paths, with the transfers and the team service the program gives it.
class ProgramWindow
{
public:
    using CloudFactory = std::function<std::unique_ptr<ViewerCloudService>(const AppPaths &)>;

    ProgramWindow(const QString &folder, CloudFactory makeCloud)
        : m_folder(folder)
        , m_wiring(
              AppPaths(PathPolicy::portable(), m_folder.filePath(QStringLiteral("LocalAppData"))))
    {
        applyViewerTheme(*qApp);
        AccessibilitySettings::instance()->setFlags(
            AccessibilityFlags{ .disableAnimations = true });
        ViewerStartupEnvironment environment;
        environment.paths =
            AppPaths(PathPolicy::portable(), m_folder.filePath(QStringLiteral("LocalAppData")));
        environment.workingDir = m_folder.path();
        environment.now = [] { return Instant::fromMilliseconds(1765000000000); };
        environment.consumeRelaunchPaths = [] { return QStringList(); };
        environment.exitProcess = [](int) {};
        // The returned environment replaces the one filled above, so the changes to the updater,
        // the icons and the cloud have to come after this call.
        environment = m_wiring.startUp(environment);
        environment.updateService = {};
        environment.iconCatalog = {};
        environment.initializeCloud = [this, makeCloud = std::move(makeCloud),
                                          paths = environment.paths]() {
            std::unique_ptr<ViewerCloudService> service = makeCloud(paths);
            if (service) {
                useViewerCloudTransfers(*service);
                useViewerTeamService(*service);
            }
            // The plain pointer is handed over before the return moves ownership away; a factory
            // that makes no service sets null here.
            m_wiring.cloud().set(service.get());
            return std::unique_ptr<ViewerCloudGateway>(std::move(service));
        };
        m_startup = std::make_unique<ViewerStartup>(
            QStringList(), environment, KorvaneViewerPage::factory(m_wiring.pageServices()));
        window = m_startup->start();
        // Without a window the page stays null too, and the intro and settling steps are skipped.
        if (!window) {
            return;
        }
        window->resize(1280, 800);
        page = dynamic_cast<KorvaneViewerPage *>(
            window->findChild<QWidget *>(QStringLiteral("korvane-viewer-page")));
        for (QWidget *child : window->findChildren<QWidget *>()) {
            if (auto *intro = dynamic_cast<ViewerLaunchIntro *>(child)) {
                intro->finish();
            }
        }
        settle();
    }

    ~ProgramWindow()
    {
        // The window goes first, while the start-up and the wiring it was built from still live.
        // Pool work is then waited for before the members are destroyed.
        delete window;
        m_startup.reset();
        korvane::backgroundPool()->waitForDone();
        AccessibilitySettings::instance()->setFlags(std::nullopt);
    }

    ProgramWindow(const ProgramWindow &) = delete;
    ProgramWindow &operator=(const ProgramWindow &) = delete;

    void settle()
    {
        // Handling events can lead to new frame actions and these to new events, so one round may
        // not be enough.
        for (int round = 0; round < 5; ++round) {
            QApplication::processEvents();
            if (page) {
                page->liveness().runFrameActions();
            }
        }
    }

    ViewerCloudService *cloud() const { return m_wiring.cloud().service(); }

    KorvaneViewerApp *window = nullptr;
    KorvaneViewerPage *page = nullptr;

private:
    QDir m_folder;
    ViewerProgramWiring m_wiring;
    std::unique_ptr<ViewerStartup> m_startup;
};

} // namespace korvane::testing
