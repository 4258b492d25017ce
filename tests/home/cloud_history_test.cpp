// The page's one way to a cloud project's revision history: the card's menu and the inbox both
// reach it through the page's home library, and the revision chosen there reaches the same
// opening and saving.
#include "cloud/screens/fake_cloud_screen_service.h"
#include "home/page_home.h"
#include "home_fixtures.h"
#include "look/viewer_modal_dialog.h"
#include "look/viewer_theme_scope.h"
#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_services.h"
#include "shell/page/page_status.h"
#include "shell/viewer_page_inputs.h"
#include "support/gallery.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace korvane::cloud_history_test {
namespace {

using namespace Qt::StringLiterals;

// makePage gives this one account to both the page and the fake cloud, so the two agree on who is
// signed in.
const ViewerCloudAccount kSignedIn{ home_testing::kOwner, u"ana.novak@example.si"_s };

// What the page was asked to do with chosen revisions, in order: "open rev" or "save rev".
struct RecordingActions : HomeCloudActions
{
    // The future is already finished when returned, so whoever waits for the opening goes on at
    // once.
    QFuture<void> openCloudBackup(
        const ViewerCloudProject &project, const ViewerCloudBackup &revision) override
    {
        calls.append(u"open "_s + project.projectId + u" "_s + revision.id);
        return QtFuture::makeReadyFuture();
    }
    void saveCloudBackupLocally(
        const ViewerCloudProject &project, const ViewerCloudBackup &revision) override
    {
        calls.append(u"save "_s + project.projectId + u" "_s + revision.id);
    }
    // Opens and saves share one list, so a single comparison checks which calls came and in what
    // order.
    QStringList calls;
};

// Copies the project's latest revision and replaces only id, size and time; the other fields, the
// revision key among them, stay equal. `minutes` counts from 5 March 2025, 09:00 UTC, and may be
// negative: -60 gives 08:00, an older revision.
ViewerCloudBackup revisionOf(
    const ViewerCloudProject &project, const QString &id, int minutes, qint64 bytes = 1'572'864)
{
    ViewerCloudBackup revision = project.latestBackup;
    revision.id = id;
    revision.byteLength = bytes;
    revision.createdAt = Instant::fromDateTime(
        QDateTime(QDate(2025, 3, 5), QTime(9, 0), Qt::UTC).addSecs(minutes * 60));
    return revision;
}

// A test builds the page with makePage, asks for the history through `home` or the page's hooks,
// then calls listed to answer the request and get the dialog. The cloud answers nothing by itself:
// until listed resolves the page, the dialog has no rows to click.
class CloudHistoryTest : public home_testing::HomeWidgetTest
{
protected:
    void dropWidgets() override { page.reset(); }

    // With `withHistory` false the history cloud is left unset, while the actions are still given.
    // `home` is looked up anew for each page, so it must not be used between a page's reset and
    // the next makePage.
    void makePage(bool withHistory = true)
    {
        PageServices services;
        services.home = pageHomeFactory([this, withHistory](KorvaneViewerPage &) {
            HomeScreenSeams seams;
            seams.actions = actions;
            if (withHistory) {
                // Reads the `cloud` member at each call and lends a bare pointer; the fixture
                // keeps the ownership.
                seams.historyCloud = [this] { return cloud.get(); };
            }
            return seams;
        });
        // The assignment would destroy an earlier page only after the new one is built, so tests
        // that make a second page reset the first themselves.
        page = std::make_unique<KorvaneViewerPage>(ViewerPageInputs(), services);
        page->resize(1000, 800);
        page->show();
        page->setAccount(kSignedIn);
        cloud->current = kSignedIn;
        home = PageHome::of(*page);
        ASSERT_NE(home, nullptr);
    }

    // The history dialog shown over the page, with its first page answered by `revisions`.
    ViewerModalDialog *listed(const QList<ViewerCloudBackup> &revisions)
    {
        // Returns null rather than asserting, because a fatal assertion needs a void function;
        // each caller checks the result. Null means that no dialog was found or that the cloud was
        // never asked for a page.
        auto *dialog = page->findChild<ViewerModalDialog *>(u"cloud-history-dialog"_s);
        if (!dialog || cloud->historyPages.count() == 0) {
            return nullptr;
        }
        // The last request belongs to the dialog opened most recently: a test that opens the
        // history twice has two requests on the same cloud.
        cloud->historyPages.last().resolve(
            ViewerCloudHistoryPage{ revisions, false, std::nullopt });
        // Handling the answer can post further events, so the loop runs several times before a
        // caller looks for the rows.
        for (int i = 0; i < 4; ++i) {
            QApplication::processEvents();
        }
        return dialog;
    }

    std::shared_ptr<testing::FakeCloudScreenService> cloud =
        std::make_shared<testing::FakeCloudScreenService>();
    std::shared_ptr<RecordingActions> actions = std::make_shared<RecordingActions>();
    // Declared after `cloud` and `actions`, so it is destroyed before them and they outlive the
    // page that uses them.
    std::unique_ptr<KorvaneViewerPage> page;
    PageHome *home = nullptr;
};

// Opens the dialog once by each route and makes a different choice each time; both must arrive in
// the same RecordingActions, in the order of the clicks.
TEST_F(CloudHistoryTest, AChoiceFromACardAndFromTheInboxReachesTheSameOpenAndSave)
{
    makePage();
    const ViewerCloudProject project = home_testing::cloudProject(u"p-1"_s, u"Hiša"_s);
    const ViewerCloudBackup older = revisionOf(project, u"rev-older"_s, -60);

    // The card's menu entry.
    ASSERT_TRUE(home->showCloudHistory(project));
    ViewerModalDialog *dialog = listed({ project.latestBackup, older });
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QPushButton *>(u"cloud-revision-open-rev-older"_s)->click();
    QApplication::processEvents();

    // The inbox's history action reaches the page through its home hooks.
    PageHomeHooks &hooks = page->home();
    ASSERT_TRUE(hooks.showCloudHistory(project));
    dialog = listed({ project.latestBackup, older });
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QToolButton *>(u"cloud-revision-download-rev-older"_s)->click();
    QApplication::processEvents();

    EXPECT_EQ(actions->calls, QStringList({ u"open p-1 rev-older"_s, u"save p-1 rev-older"_s }));
}

// The keyboard alone: Tab reaches every row's buttons, Enter carries out the focused one, and
// Escape closes the dialog.
TEST_F(CloudHistoryTest, TabAndEnterReachTheRowsAndEscapeCloses)
{
    makePage();
    // The focus widget is that of the active window; without one there would be no focused widget
    // to send the keys to.
    QApplication::setActiveWindow(page.get());
    const ViewerCloudProject project = home_testing::cloudProject(u"p-1"_s, u"Hiša"_s);
    const ViewerCloudBackup older = revisionOf(project, u"rev-older"_s, -60);
    ASSERT_TRUE(home->showCloudHistory(project));
    ViewerModalDialog *dialog = listed({ project.latestBackup, older });
    ASSERT_NE(dialog, nullptr);

    QStringList reached;
    QWidget *open = dialog->findChild<QWidget *>(u"cloud-revision-open-rev-older"_s);
    ASSERT_NE(open, nullptr);
    dialog->setFocus(Qt::TabFocusReason);
    // Each Tab goes to the widget that has the focus at that moment. The limit of 30 ends the walk
    // if the button is never reached, and the assertion after it then prints the path taken.
    for (int i = 0; i < 30 && QApplication::focusWidget() != open; ++i) {
        QWidget *focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        // Noted before the Tab moves on, so when the loop ends the last name is the widget just
        // before the open button.
        reached.append(focused->objectName());
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    ASSERT_EQ(QApplication::focusWidget(), open) << reached.join(u", "_s).toStdString();
    // The row's download button comes just before its open button.
    EXPECT_EQ(reached.last(), u"cloud-revision-download-rev-older"_s)
        << reached.join(u", "_s).toStdString();
    QTest::keyClick(open, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(actions->calls, QStringList{ u"open p-1 rev-older"_s });

    // Choosing a revision ended the first showing, so Escape is tried on a newly requested one.
    ASSERT_TRUE(home->showCloudHistory(project));
    // Escape may delete the dialog, so it is watched, not held.
    const QPointer<ViewerModalDialog> second = listed({ project.latestBackup, older });
    ASSERT_NE(second, nullptr);
    QTest::keyClick(second, Qt::Key_Escape);
    for (int i = 0; i < 4; ++i) {
        QApplication::processEvents();
    }
    EXPECT_TRUE(second.isNull() || !second->isVisible());
    EXPECT_EQ(actions->calls.size(), 1) << "Escape chooses nothing";
}

// A row names its revision's time as the status texts do, with " ob " before the hour.
TEST_F(CloudHistoryTest, ARowGivesTheRevisionsTimeAndSize)
{
    makePage();
    const ViewerCloudProject project = home_testing::cloudProject(u"p-1"_s, u"Hiša"_s);
    ViewerCloudBackup older = revisionOf(project, u"rev-older"_s, 0, 1536);
    // Given in local time so that the expected 09:05 holds in every time zone; revisionOf's UTC
    // time would read differently from one machine to another. The 1536 bytes are 1.5 times 1024,
    // hence "1,5 KB".
    older.createdAt =
        Instant::fromDateTime(QDateTime(QDate(2025, 1, 2), QTime(9, 5), Qt::LocalTime));
    ASSERT_TRUE(home->showCloudHistory(project));
    ViewerModalDialog *dialog = listed({ project.latestBackup, older });
    ASSERT_NE(dialog, nullptr);
    const QWidget *row = dialog->findChild<QWidget *>(u"cloud-revision-rev-older"_s);
    ASSERT_NE(row, nullptr);
    QStringList texts;
    for (const QLabel *label : row->findChildren<QLabel *>()) {
        texts.append(label->text());
    }
    EXPECT_TRUE(texts.contains(u"02.01.2025 ob 09:05 · 1,5 KB"_s))
        << texts.join(u" | "_s).toStdString();
}

// Two separate refusals: first a page without a history cloud, then one that has it but is busy.
// The busy page must neither show a dialog nor send the cloud a request.
TEST_F(CloudHistoryTest, NoHistoryWithoutItsCloudOrWhileThePageIsBusy)
{
    const ViewerCloudProject project = home_testing::cloudProject(u"p-1"_s, u"Hiša"_s);
    makePage(false);
    EXPECT_FALSE(home->showCloudHistory(project));
    page.reset();

    makePage();
    page->status().setBusy(true);
    EXPECT_FALSE(home->showCloudHistory(project));
    EXPECT_EQ(page->findChild<ViewerModalDialog *>(u"cloud-history-dialog"_s), nullptr);
    EXPECT_EQ(cloud->historyPages.count(), 0);
}

TEST_F(CloudHistoryTest, GalleryOfTheHistoryFromACard)
{
    for (const Brightness brightness : { Brightness::light, Brightness::dark }) {
        for (const bool accountChanged : { false, true }) {
            // In the program the theme is the application's: the rows' muted texts take it.
            applyViewerTheme(*qApp, brightness);
            // A new fake for each picture: the previous one may have been signed out and still
            // holds its answered requests.
            cloud = std::make_shared<testing::FakeCloudScreenService>();
            makePage();
            ViewerCloudProject project = home_testing::cloudProject(u"p-1"_s, u"Hiša Novak"_s);
            project.latestBackup = revisionOf(project, u"rev-1"_s, 0, 2'411'724);
            // The list of backups is rebuilt as well, so that it agrees with the replaced latest
            // revision.
            project.backups = { project.latestBackup };
            ASSERT_TRUE(home->showCloudHistory(project));
            ViewerModalDialog *dialog =
                listed({ project.latestBackup, revisionOf(project, u"rev-2"_s, -60, 1536),
                    revisionOf(project, u"rev-3"_s, -120, 1'073'741'824) });
            ASSERT_NE(dialog, nullptr);
            if (accountChanged) {
                // Signed out only after the rows are listed, so the picture shows a filled list
                // whose account has gone.
                cloud->setAccount(std::nullopt);
            }
            for (int i = 0; i < 4; ++i) {
                QApplication::processEvents();
            }
            testing::saveGallery(*dialog,
                u"cloud-history-"_s + (accountChanged ? u"account-changed-"_s : QString())
                    + (brightness == Brightness::dark ? u"dark"_s : u"light"_s),
                u"home"_s);
            // The dialog is closed before the page it lies over is destroyed.
            dialog->reject();
            page.reset();
        }
    }
    // The theme belongs to the whole application, so it is set back to light for tests that run
    // later in the same process.
    applyViewerTheme(*qApp, Brightness::light);
}

} // namespace
} // namespace korvane::cloud_history_test
