/*
 * Drives the cloud library's dialogs on a viewer page whose cloud synchronisation, and usually its
 * home, are replaced by recorders, and checks what follows when a dialog closes, fails or is
 * refused. The fixture signs the page in and gives the dialogs an opener that shows no window but
 * stores the done callback; a test closes the dialog by calling that callback with a selection or
 * with nothing. Shared pointers let the test read the refreshes, invitations and opened revisions
 * that the page's hooks record. makePage has to run before a test touches the page or the dialogs.
 */
#include "home/cloud_library_dialogs.h"

#include "home/home_sections_controller.h"
#include "home/page_home.h"
#include "shell/page/page_liveness.h"
#include "workspace/layout/workspace_layout_page.h"

#include "home_fixtures.h"
#include "look/viewer_modal_dialog.h"
#include "look/viewer_theme_scope.h"
#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_cloud_opening.h"
#include "shell/page/page_hooks.h"
#include "shell/page/page_services.h"
#include "shell/page/page_status.h"
#include "shell/viewer_page_inputs.h"
#include "support/gallery.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace Qt::StringLiterals;

const ViewerCloudAccount kSignedIn{ home_testing::kOwner, u"ana.novak@example.si"_s };
// Differs in the id as well as the address. selectionOf copies the id into the backup's userId,
// and that is what makes a selection another owner's.
const ViewerCloudAccount kSignedInElsewhere{ u"0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"_s,
    u"bor@example.si"_s };

// What the dialogs asked of the page's cloud synchronisation.
struct SyncCalls
{
    int refreshes = 0;
    int invitations = 0;
};

struct CountingSync : PageCloudSyncHooks
{
    explicit CountingSync(std::shared_ptr<SyncCalls> calls)
        : calls(std::move(calls))
    {
    }
    // The flag is ignored, so the count covers refreshes of either kind.
    void refreshCloudProjects(bool) override { ++calls->refreshes; }
    void openPendingTeamInvitation() override { ++calls->invitations; }
    // Shared with the fixture, because the page receives its own hook object from the factory and
    // the test needs another way to reach the counts.
    std::shared_ptr<SyncCalls> calls;
};

// The page's home library as far as the dialogs use it: the revisions it was asked to open.
struct OpeningHome : PageHomeHooks, PageCloudOpening
{
    explicit OpeningHome(std::shared_ptr<QStringList> opened)
        : opened(std::move(opened))
    {
    }
    // Notes the project id and the revision id joined by a space, then returns a finished future,
    // so a caller that waits for the opening goes on at once.
    QFuture<void> openCloudBackup(
        const ViewerCloudProject &project, const ViewerCloudBackup &revision) override
    {
        opened->append(project.projectId + u' ' + revision.id);
        return QtFuture::makeReadyFuture();
    }
    std::shared_ptr<QStringList> opened;
};

class CloudLibraryDialogsTest : public home_testing::HomeWidgetTest
{
protected:
    // The dialogs are built on the page, so the raw dialogs pointer must not be used once the page
    // is gone.
    void dropWidgets() override { page.reset(); }

    // Builds a fresh page signed in as kSignedIn, with its dialogs. withHome puts the real home on
    // the page instead of the recorder: PageHome::of then finds one, and opened stays empty.
    void makePage(std::optional<QString> invitation = std::nullopt, bool withHome = false)
    {
        PageServices services;
        if (withHome) {
            services.home = pageHomeFactory();
        } else {
            // The lambda holds its own copy of the shared pointer rather than this, so the
            // recorder it makes does not depend on the fixture.
            services.home = [opened = opened](KorvaneViewerPage &) {
                return std::make_unique<OpeningHome>(opened);
            };
        }
        services.cloudSync = [calls = calls](KorvaneViewerPage &) {
            return std::make_unique<CountingSync>(calls);
        };
        ViewerPageInputs inputs;
        inputs.invitationId = invitation;
        page = std::make_unique<KorvaneViewerPage>(inputs, services);
        page->resize(1000, 800);
        page->show();
        page->setAccount(kSignedIn);
        dialogs = new CloudLibraryDialogs(
            *page,
            [this](KorvaneViewerPage &, ViewerCloudDialog::Done done) {
                // Thrown before anything is stored, so a failed attempt leaves shown as it was.
                if (failing) {
                    throw std::runtime_error("no window");
                }
                // Nothing closes by itself: the dialog counts as open until the test calls the
                // stored callback.
                shown.append(std::move(done));
                return true;
            },
            [] {
                auto *entry = new QLabel(u"Skrbniška konzola"_s);
                entry->setObjectName(u"viewer-admin-console-entry"_s);
                return entry;
            });
    }

    // The owner goes into the latest backup, so the same project p1 can be an own or a foreign
    // selection. The path is just a name in the temporary folder; no file is written there.
    ViewerCloudOpenSelection selectionOf(const ViewerCloudAccount &owner)
    {
        ViewerCloudProject project = home_testing::cloudProject(u"p1"_s, u"Vila Bled"_s);
        project.latestBackup.userId = owner.id;
        return { files.filePath(u"vila.korvane"_s), project };
    }

    // The key is the button's object name. A failed ASSERT leaves this helper but not the calling
    // test, which runs on. The events are processed so that work queued by the click is done
    // before the test looks.
    void pressInAccountDialog(const QString &key)
    {
        ASSERT_NE(dialogs->accountDialog(), nullptr);
        auto *button = dialogs->accountDialog()->findChild<QPushButton *>(key);
        ASSERT_NE(button, nullptr);
        button->click();
        QApplication::processEvents();
    }

    std::shared_ptr<SyncCalls> calls = std::make_shared<SyncCalls>();
    std::shared_ptr<QStringList> opened = std::make_shared<QStringList>();
    std::unique_ptr<KorvaneViewerPage> page;
    CloudLibraryDialogs *dialogs = nullptr;
    // Holds one callback for each successful opening, oldest first, so its size counts the
    // openings and last() closes the newest dialog.
    QList<ViewerCloudDialog::Done> shown;
    bool failing = false;
    QTemporaryDir files;
};

// The second request is dropped, not queued: right after the first dialog closes none is open, and
// another one needs a new call.
TEST_F(CloudLibraryDialogsTest, ASecondCloudDialogWaitsForTheFirstToClose)
{
    makePage();
    EXPECT_TRUE(dialogs->whenCloudDialogClosed().isFinished()) << "none open";
    dialogs->showCloudProjects();
    dialogs->showCloudProjects();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(dialogs->isCloudDialogOpen());
    // Taken while the dialog is open, so this same future has to turn from unfinished to finished
    // when the callback runs.
    const QFuture<void> closed = dialogs->whenCloudDialogClosed();
    EXPECT_FALSE(closed.isFinished());
    shown.first()(std::nullopt);
    EXPECT_FALSE(dialogs->isCloudDialogOpen());
    EXPECT_TRUE(closed.isFinished());
    EXPECT_EQ(calls->refreshes, 1) << "closed without a selection: one refresh";
    dialogs->showCloudProjects();
    EXPECT_EQ(shown.size(), 2);
}

TEST_F(CloudLibraryDialogsTest, OnlyAnOwnSelectionOpensAndAnotherOwnersRefreshes)
{
    makePage();
    dialogs->showCloudProjects();
    const ViewerCloudOpenSelection own = selectionOf(kSignedIn);
    shown.last()(own);
    EXPECT_EQ(calls->refreshes, 0) << "the own project opens instead";
    EXPECT_EQ(*opened, QStringList({ u"p1 "_s + own.project.latestBackup.id }))
        << "through the page's one opening of cloud revisions";
    dialogs->showCloudProjects();
    // The backup's userId is not the signed-in account's, so nothing more is opened and the list
    // is refreshed instead.
    shown.last()(selectionOf(kSignedInElsewhere));
    EXPECT_EQ(calls->refreshes, 1);
    EXPECT_EQ(opened->size(), 1);
}

// An exception from the opener must leave neither the open mark nor an unfinished future behind,
// or the next request would be refused as a second dialog. The failure shows in the page's status
// instead.
TEST_F(CloudLibraryDialogsTest, AFailingDialogStopsAtTheBoundaryAndLeavesTheWayOpen)
{
    makePage();
    failing = true;
    EXPECT_NO_THROW(dialogs->showCloudProjects());
    EXPECT_FALSE(dialogs->isCloudDialogOpen());
    EXPECT_TRUE(dialogs->whenCloudDialogClosed().isFinished());
    EXPECT_TRUE(page->status().isError());
    failing = false;
    dialogs->showCloudProjects();
    EXPECT_EQ(shown.size(), 1);
}

// Passing false holds the invitation back for that one dialog. The pending id survives it, so the
// next call with the default still takes it up.
TEST_F(CloudLibraryDialogsTest, APendingInvitationIsTakenUpAfterTheDialogUnlessNotAsked)
{
    makePage(u"6f1c2a4e-8b3d-4c5e-9f7a-1b2c3d4e5f60"_s);
    ASSERT_TRUE(page->pendingInvitationId().has_value());
    dialogs->showCloudProjects(false);
    shown.last()(std::nullopt);
    EXPECT_EQ(calls->invitations, 0);
    dialogs->showCloudProjects();
    shown.last()(std::nullopt);
    EXPECT_EQ(calls->invitations, 1);
}

TEST_F(CloudLibraryDialogsTest, ManagingTheAccountOpensTheCloudDialogOnlyForTheSameAccount)
{
    makePage();
    dialogs->showAccountDetails();
    ASSERT_NE(dialogs->accountDialog(), nullptr);
    EXPECT_EQ(dialogs->accountDialog()->objectName(), u"viewer-account-dialog"_s);
    auto *email = dialogs->accountDialog()->findChild<QLabel *>(u"viewer-header-account-email"_s);
    ASSERT_NE(email, nullptr);
    EXPECT_EQ(email->text(), kSignedIn.email);
    EXPECT_NE(
        dialogs->accountDialog()->findChild<QWidget *>(u"viewer-admin-console-entry"_s), nullptr);
    pressInAccountDialog(u"viewer-account-manage"_s);
    EXPECT_EQ(shown.size(), 1);
    // Closed here so that an open cloud dialog cannot be the reason why the counts below stay at
    // one.
    shown.last()(std::nullopt);

    dialogs->showAccountDetails();
    page->setAccount(kSignedInElsewhere); // signed in elsewhere in the app meanwhile
    pressInAccountDialog(u"viewer-account-manage"_s);
    EXPECT_EQ(shown.size(), 1) << "another account's cloud dialog is not opened";

    dialogs->showAccountDetails();
    pressInAccountDialog(u"viewer-account-done"_s);
    EXPECT_EQ(shown.size(), 1);

    // Escape closes the details and opens nothing.
    dialogs->showAccountDetails();
    // A guarded pointer, because closing may delete the dialog; it then reads as null, and the
    // check below accepts a deleted dialog as well as a hidden one.
    QPointer<ViewerModalDialog> details = dialogs->accountDialog();
    ASSERT_NE(details, nullptr);
    QTest::keyClick(details, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_TRUE(!details || !details->isVisible());
    EXPECT_EQ(shown.size(), 1);
}

TEST_F(CloudLibraryDialogsTest, SignedOutThereAreNoAccountDetails)
{
    makePage();
    page->setAccount(std::nullopt);
    dialogs->showAccountDetails();
    EXPECT_EQ(dialogs->accountDialog(), nullptr);
}

// The window's layout, as far as the shared projects use it.
struct CountingLayout : WorkspaceLayoutActions
{
    void showProjectLibrary() override { ++libraries; }
    int libraries = 0;
};

TEST_F(CloudLibraryDialogsTest, SharedProjectsOpenTheTeamsSectionFocusTheTeamAndShowTheLibrary)
{
    makePage(std::nullopt, true);
    PageHome *home = PageHome::of(*page);
    ASSERT_NE(home, nullptr);
    // The section must start closed, or finding it open afterwards would prove nothing about the
    // call.
    ASSERT_FALSE(home->sections().preferences().teams);
    CountingLayout layout;
    dialogs->showSharedProjects(layout, u"team-1"_s);
    EXPECT_TRUE(home->sections().preferences().teams);
    EXPECT_EQ(home->focusedTeamId(), u"team-1"_s);
    EXPECT_EQ(layout.libraries, 1);
    page->liveness().runFrameActions(); // the scroll finds no panel of teams: nothing happens

    // A busy page refuses the whole request: the library is not shown again, and the missing team
    // id does not clear the earlier focus.
    page->status().setBusy(true);
    dialogs->showSharedProjects(layout, std::nullopt);
    EXPECT_EQ(layout.libraries, 1);
    EXPECT_EQ(home->focusedTeamId(), u"team-1"_s);
}

TEST_F(CloudLibraryDialogsTest, GalleryOfTheAccountDialog)
{
    for (const Brightness brightness : { Brightness::light, Brightness::dark }) {
        makePage();
        setThemeBrightness(page.get(), brightness);
        dialogs->showAccountDetails();
        ASSERT_NE(dialogs->accountDialog(), nullptr);
        // A window of its own: the page's palette does not reach it.
        setThemeBrightness(dialogs->accountDialog(), brightness);
        // Several rounds, since handling one event can post further layout and paint events that
        // the picture needs.
        for (int i = 0; i < 4; ++i) {
            QApplication::processEvents();
        }
        testing::saveGallery(*dialogs->accountDialog(),
            u"account-dialog-"_s + (brightness == Brightness::dark ? u"dark"_s : u"light"_s),
            u"home"_s);
        dialogs->accountDialog()->reject();
        // Dropped before the next round, because makePage builds the new page before its
        // assignment frees the old one, and two pages would exist for a moment.
        page.reset();
    }
}

} // namespace
} // namespace korvane
