/*
 * Sets up a whole page with editing and a local review store, and drives it as a user would: open
 * a package, show a photo, click the review button on the rail. Call showFirstPhoto before
 * openPanelFromTheRail, since a review needs a capture on screen. The remaining methods read the
 * review controller's current state, and much of the work finishes later, so the helpers run
 * events until a condition holds.
 */
#pragma once

#include "review/local/viewer_local_review_gateway.h"
#include "review/screens/viewer_review_controller.h"
#include "review/screens/viewer_review_panel.h"
#include "shell/tabs/page_tabs_view.h"
#include "workspace/capture_navigation_controller.h"
#include "workspace/layout/main_window_fixture.h"
#include "workspace/review_hooks/hooked_review_controller.h"
#include "workspace/review_hooks/workspace_review_hooks.h"
#include "workspace/window/workspace_editing_window.h"

#include <QToolButton>

namespace korvane::testing {

using namespace Qt::StringLiterals;

// The program's page over a package from disk, with the editing window's layer rail and the
// review of the local store in a private application-data folder; `more` gives the workspace
// what else the program gives it.
class ReviewPanelPage
{
public:
    explicit ReviewPanelPage(
        const QString &appData, QSize size = QSize(1400, 900), KorvaneWorkspaceSeamsMaker more = {})
    {
        // Both values are copied into the lambda, so it does not depend on the constructor's
        // arguments. The caller's own additions run last and can replace what was set up before
        // them.
        window.make(size, [appData, more](KorvaneWorkspaceSeams &seams) {
            useWorkspaceEditing(seams);
            const LocalReviewGatewayOpener openLocal = [](const QString &folder,
                                                           ReviewPackageProvider packages) {
                return std::unique_ptr<ReviewGateway>(
                    ViewerLocalReviewGateway::create(folder, std::move(packages)));
            };
            useWorkspaceReview(seams, AppPaths(PathPolicy::portable(), appData), {}, openLocal);
            // The default is an empty function, and calling that would throw.
            if (more) {
                more(seams);
            }
        });
    }

    KorvaneWorkspaceController &workspace() const
    {
        // Casting to a reference throws std::bad_cast if the page holds another kind of workspace,
        // so a wrong setup shows up at once.
        return dynamic_cast<KorvaneWorkspaceController &>(window.page->workspace());
    }
    WorkspaceReviewController &review() const { return *workspace().seams().reviewController; }
    // Null as long as the page has no such panel; callers have to check.
    ViewerReviewPanel *panel() const
    {
        return window.page->findChild<ViewerReviewPanel *>(u"viewer-review-panel"_s);
    }

    // Opens the package and shows its first photo.
    bool showFirstPhoto(const QString &path)
    {
        // False here means the package did not open. After this point, false means the photo did
        // not appear in time.
        if (!window.open(path)) {
            return false;
        }
        // A reference and not a copy, because the wait below has to see the changes made to the
        // view.
        const PageViewState &view = window.page->tabs().view();
        // first() needs at least one capture, so the package at the path must not be empty.
        workspace().navigation().openGridCapture(view.package->captures.first());
        // All three are needed: the photo's bytes are loaded, a capture is selected and the grid
        // has given way to the photo.
        return runUntil([&] {
            return view.photoBytes.has_value() && view.selectedCapture
                && !workspace().navigation().showingProjectGrid();
        });
    }
    bool openPanelFromTheRail()
    {
        // Lets queued work run first, so that a button added to the rail by a pending event can be
        // found.
        QCoreApplication::processEvents();
        auto *toggle = window.page->findChild<QToolButton *>(u"viewer-review-toggle"_s);
        if (!toggle) {
            // Gathered only for the failure text: the names of the buttons that do exist, and
            // whether the rail is there at all, show which part of the setup is absent.
            QStringList names;
            for (auto *button : window.page->findChildren<QToolButton *>()) {
                names.append(button->objectName());
            }
            ADD_FAILURE() << "no review toggle on the rail: " << names.join(u", "_s).toStdString()
                          << " rail "
                          << bool(window.page->findChild<QWidget *>(u"viewer-layer-rail"_s));
            return false;
        }
        toggle->click();
        if (!runUntil([&] { return panel() && panel()->isVisible(); })) {
            ADD_FAILURE() << "no review panel shown";
            return false;
        }
        // The panel can be visible before its data has arrived, so the snapshot is awaited
        // separately and has a failure message of its own.
        if (!runUntil([&] { return review().snapshot().has_value(); })) {
            ADD_FAILURE() << "no review loaded: " << state();
            return false;
        }
        return true;
    }
    // An empty list can mean no comments or no snapshot yet; check the snapshot where the
    // difference matters.
    QList<ReviewComment> comments() const
    {
        const std::optional<ReviewSnapshot> shown = review().snapshot();
        return shown ? shown->comments() : QList<ReviewComment>();
    }
    QList<MissingMeasurementRequest> openRequests() const
    {
        QList<MissingMeasurementRequest> open;
        // The snapshot is kept in a local for the whole loop, so the requests being walked stay
        // alive.
        if (const std::optional<ReviewSnapshot> shown = review().snapshot()) {
            for (const MissingMeasurementRequest &request : shown->requests()) {
                if (request.status() == ReviewRequestStatus::open) {
                    open.append(request);
                }
            }
        }
        return open;
    }
    // The page's controller is a wrapper, so this looks inside it. The result is null if the
    // controller is not wrapped or the inner one is of another type.
    const ViewerReviewController *viewer() const
    {
        const auto *hooked = dynamic_cast<const HookedReviewController *>(&review());
        return hooked ? dynamic_cast<const ViewerReviewController *>(&hooked->inner()) : nullptr;
    }
    // False without a controller as well, so a wait for idle cannot succeed before there is
    // anything to be idle.
    bool idle() const { return viewer() && !viewer()->isWriting() && !viewer()->isLoading(); }
    std::string state() const
    {
        if (!viewer()) {
            return "no review controller";
        }
        // The flags print as 1 or 0, and a missing message as a dash, which keeps failure texts
        // short.
        return QStringLiteral("writing %1 loading %2 message %3 snapshot %4")
            .arg(viewer()->isWriting())
            .arg(viewer()->isLoading())
            .arg(viewer()->message().value_or(u"-"_s))
            .arg(viewer()->snapshot().has_value())
            .toStdString();
    }

    MainWindowFixture window;
};

} // namespace korvane::testing
