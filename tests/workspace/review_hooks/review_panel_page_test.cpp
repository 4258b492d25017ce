#include "review/local/viewer_local_review_gateway.h"
#include "review/screens/viewer_review_controller.h"
#include "review/screens/viewer_review_dialogs.h"
#include "review/screens/viewer_review_panel.h"
#include "shell/tabs/page_tabs_view.h"
#include "workspace/capture_navigation_controller.h"
#include "workspace/layout/main_window_fixture.h"
#include "workspace/review_hooks/hooked_review_controller.h"
#include "workspace/review_hooks/workspace_review_hooks.h"
#include "workspace/window/workspace_editing_window.h"

#include <QApplication>
#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

namespace korvane {
namespace {

using namespace Qt::StringLiterals;
using namespace korvane::testing;

// The program's page over a package from disk, with the editing window's layer rail and the
// review of the local store in a private application-data folder.
class ReviewPanelPage
{
public:
    explicit ReviewPanelPage(const QString &appData)
    {
        window.make(QSize(1400, 900), [appData](KorvaneWorkspaceSeams &seams) {
            useWorkspaceEditing(seams);
            const LocalReviewGatewayOpener openLocal = [](const QString &folder,
                                                           ReviewPackageProvider packages) {
                return std::unique_ptr<ReviewGateway>(
                    ViewerLocalReviewGateway::create(folder, std::move(packages)));
            };
            useWorkspaceReview(seams, AppPaths(PathPolicy::portable(), appData), {}, openLocal);
        });
    }

    KorvaneWorkspaceController &workspace() const
    {
        return dynamic_cast<KorvaneWorkspaceController &>(window.page->workspace());
    }
    WorkspaceReviewController &review() const { return *workspace().seams().reviewController; }
    ViewerReviewPanel *panel() const
    {
        return window.page->findChild<ViewerReviewPanel *>(u"viewer-review-panel"_s);
    }

    // Opens the package and shows its first photo.
    bool showFirstPhoto(const QString &path)
    {
        if (!window.open(path)) {
            return false;
        }
        const PageViewState &view = window.page->tabs().view();
        workspace().navigation().openGridCapture(view.package->captures.first());
        return runUntil([&] {
            return view.photoBytes.has_value() && view.selectedCapture
                && !workspace().navigation().showingProjectGrid();
        });
    }
    bool openPanelFromTheRail()
    {
        QCoreApplication::processEvents();
        auto *toggle = window.page->findChild<QToolButton *>(u"viewer-review-toggle"_s);
        if (!toggle) {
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
        if (!runUntil([&] { return review().snapshot().has_value(); })) {
            ADD_FAILURE() << "no review loaded: " << state();
            return false;
        }
        return true;
    }
    QList<ReviewComment> comments() const
    {
        const std::optional<ReviewSnapshot> shown = review().snapshot();
        return shown ? shown->comments() : QList<ReviewComment>();
    }
    QList<MissingMeasurementRequest> openRequests() const
    {
        QList<MissingMeasurementRequest> open;
        if (const std::optional<ReviewSnapshot> shown = review().snapshot()) {
            for (const MissingMeasurementRequest &request : shown->requests()) {
                if (request.status() == ReviewRequestStatus::open) {
                    open.append(request);
                }
            }
        }
        return open;
    }
    const ViewerReviewController *viewer() const
    {
        const auto *hooked = dynamic_cast<const HookedReviewController *>(&review());
        return hooked ? dynamic_cast<const ViewerReviewController *>(&hooked->inner()) : nullptr;
    }
    bool idle() const { return viewer() && !viewer()->isWriting() && !viewer()->isLoading(); }
    std::string state() const
    {
        if (!viewer()) {
            return "no review controller";
        }
        return QStringLiteral("writing %1 loading %2 message %3 snapshot %4")
            .arg(viewer()->isWriting())
            .arg(viewer()->isLoading())
            .arg(viewer()->message().value_or(u"-"_s))
            .arg(viewer()->snapshot().has_value())
            .toStdString();
    }

    MainWindowFixture window;
};

QDialog *shownTextDialog()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        for (auto *dialog : widget->findChildren<QDialog *>(u"viewer-review-text-dialog"_s)) {
            if (dialog->isVisible()) {
                return dialog;
            }
        }
    }
    return nullptr;
}

// A comment from the panel's dialog and a line from the canvas's callback show at once, are
// kept in the local store for a new page on the same folder, and a withdrawn line goes.
TEST(ReviewPanelPage, CommentsAndLinesOfAFilePackageStayInTheLocalStore)
{
    QTemporaryDir data;
    const QString appData = data.filePath(u"appdata"_s);
    ReviewPanelPage first(appData);
    const QString path = writeProject(first.window.dir, u"hisa.korvane"_s, u"Hiša"_s, 2, 5);
    ASSERT_TRUE(first.showFirstPhoto(path));
    ASSERT_TRUE(first.openPanelFromTheRail());

    auto *add = first.panel()->findChild<QPushButton *>(u"viewer-review-add-comment"_s);
    ASSERT_NE(add, nullptr);
    ASSERT_TRUE(runUntil([&] { return add->isEnabled(); }));
    add->click();
    QDialog *dialog = nullptr;
    ASSERT_TRUE(runUntil([&] { return (dialog = shownTextDialog()) != nullptr; }));
    dialog->findChild<QPlainTextEdit *>(u"viewer-review-comment-text"_s)
        ->setPlainText(u"  Manjka višina stropa.  "_s);
    dialog->findChild<QPushButton *>(u"viewer-review-comment-save"_s)->click();
    ASSERT_EQ(first.comments().size(), 1); // at once
    EXPECT_EQ(first.comments().first().body(), u"Manjka višina stropa."_s);
    ASSERT_TRUE(runUntil([&] { return first.idle(); })) << first.state();

    // The canvas's line: a ticket when drawing starts, the line when it ends.
    first.review().setMissingVisible(true);
    const std::optional<WorkspaceReviewTicket> ticket = first.review().freeze();
    ASSERT_TRUE(ticket);
    first.review().setDrawing(false);
    first.review().showLineDialog(
        *ticket, ReviewLineGeometry(ReviewPoint(0.2, 0.3), ReviewPoint(0.7, 0.3)));
    ASSERT_EQ(first.openRequests().size(), 1); // at once
    ASSERT_TRUE(runUntil([&] { return first.idle(); }));
    ASSERT_EQ(first.openRequests().size(), 1);
    first.window.page->dispose();
    first.window.page.reset();

    ReviewPanelPage second(appData);
    ASSERT_TRUE(second.showFirstPhoto(path));
    ASSERT_TRUE(second.openPanelFromTheRail());
    ASSERT_TRUE(runUntil([&] { return second.idle(); }));
    ASSERT_EQ(second.comments().size(), 1);
    EXPECT_EQ(second.comments().first().body(), u"Manjka višina stropa."_s);
    ASSERT_EQ(second.openRequests().size(), 1);

    const QString withdrawKey =
        u"viewer-review-withdraw-request-"_s + second.openRequests().first().id();
    QToolButton *withdraw = nullptr;
    ASSERT_TRUE(runUntil([&] {
        withdraw = second.panel()->findChild<QToolButton *>(withdrawKey);
        return withdraw && withdraw->isEnabled();
    }));
    withdraw->click();
    EXPECT_TRUE(second.openRequests().isEmpty());
    ASSERT_TRUE(runUntil([&] { return second.idle(); }));
    EXPECT_TRUE(second.openRequests().isEmpty());
    EXPECT_TRUE(second.review().snapshot().has_value());
    second.window.page->dispose();
}

} // namespace
} // namespace korvane
