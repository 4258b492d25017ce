// The cloud dialog's way into saving every listed project: when it shows and may be chosen,
// and that choosing it closes the dialog and starts the window's run with the listed projects.
#include "bulk_save_fixture.h"
#include "cloud/cloud_await.h"
#include "cloud/screens/fake_cloud_screen_service.h"
#include "cloud/screens/viewer_cloud_dialog.h"
#include "look/viewer_tarnel_backdrop.h"
#include "support/gallery.h"

#include <QDateTime>
#include <QPushButton>

namespace korvane::viewer_cloud_save_all_entry_test {
namespace {

using namespace korvane::testing;

const ViewerCloudAccount kAna{ QStringLiteral("user-1"), QStringLiteral("ana@example.si") };

// A save-all the test sets free or holds back, recording what it was given.
class ScriptedSaveAll : public ViewerCloudSaveAll
{
public:
    // A test that writes this field directly sends no signal, which suits the state before a
    // dialog exists. While one is open, use `setAvailable`.
    bool available = true;
    QList<QList<ViewerCloudProject>> runs;

    bool isAvailable() const override { return available; }
    // The call is recorded even while `available` is false. A run that appears in `runs` was
    // therefore let through by the dialog, and an empty list shows that the dialog itself held it
    // back.
    void saveAll(const QList<ViewerCloudProject> &projects) override { runs.append(projects); }
    // The value is stored before the signal goes out, because a listener that answers by calling
    // `isAvailable` must read the new state.
    void setAvailable(bool now)
    {
        available = now;
        Q_EMIT availabilityChanged();
    }
};

// The latest backup repeats the project's id and name and gets an id of its own, such as
// `p1-latest`. The date is fixed, so pictures do not change from day to day.
ViewerCloudProject listedProject(const QString &id, const QString &name)
{
    ViewerCloudProject project;
    project.projectId = id;
    project.projectName = name;
    project.latestBackup.id = id + QStringLiteral("-latest");
    project.latestBackup.projectId = id;
    project.latestBackup.projectName = name;
    project.latestBackup.byteLength = 2'400'000;
    project.latestBackup.createdAt =
        Instant::fromDateTime(QDateTime(QDate(2026, 11, 5), QTime(9, 7), Qt::LocalTime));
    return project;
}

// The cloud dialog over a window, signed in, its list loaded with `projects`.
struct EntryDialog
{
    // Members are destroyed in reverse order, so the window goes before the cloud service that its
    // dialog was given by reference.
    FakeCloudScreenService cloud;
    ViewerTarnelBackdrop window;
    ViewerCloudDialog *dialog = nullptr;
    // The outer optional tells whether the dialog has answered, the inner one what was chosen.
    // Closing with nothing to open is thus a set outer value holding an empty inner one, distinct
    // from a dialog still open.
    std::optional<std::optional<ViewerCloudOpenSelection>> result;

    EntryDialog(ViewerCloudSaveAll *saveAll, const QList<ViewerCloudProject> &projects,
        std::optional<ViewerCloudLoadIssue> issue = std::nullopt)
    {
        // The account must be set before the dialog is shown, so that it opens signed in and asks
        // for the library.
        cloud.current = kAna;
        window.setChild(new QWidget);
        window.resize(1000, 860);
        window.show();
        settle();
        dialog = ViewerCloudDialog::show(
            &window, cloud,
            [this](const std::optional<ViewerCloudOpenSelection> &chosen) { result = chosen; },
            saveAll);
        ViewerCloudLibrary library;
        library.projects = projects;
        library.loadIssue = issue;
        // Opening the dialog has requested a load, which stays pending until it is resolved here.
        // Taking `last()` needs that request to exist, hence the order: show, resolve, settle.
        cloud.libraryLoads.last().resolve(library);
        settle();
    }
    ~EntryDialog()
    {
        // A dialog without an answer is still open and is rejected here, while the window and the
        // service exist. Once `result` is set the pointer is no longer followed, since the dialog
        // may have been deleted.
        if (!result && dialog && dialog->frame()) {
            dialog->frame()->reject();
        }
        settle();
    }
    // Null means either that the button is not shown or that the dialog has answered. The second
    // case is tested first, so a closed dialog is not touched.
    QPushButton *entry() const
    {
        return result
            ? nullptr
            : dialog->frame()->findChild<QPushButton *>(QStringLiteral("viewer-cloud-save-all"));
    }
};

const QList<ViewerCloudProject> kListed = { listedProject(
                                                QStringLiteral("p1"), QStringLiteral("Hiša Novak")),
    listedProject(QStringLiteral("p2"), QStringLiteral("Stanovanje Center")) };

TEST(ViewerCloudSaveAllEntry, ShowsAndEnablesOnlyWhileARunMayStart)
{
    struct Case
    {
        const char *name;
        bool withHandler;
        QList<ViewerCloudProject> projects;
        std::function<void(EntryDialog &, ScriptedSaveAll &)> arrange;
        // `shown` and `enabled` are separate because a run that cannot start at the moment leaves
        // the button visible but disabled, while a missing handler or an empty list removes it.
        bool shown;
        bool enabled;
        // Placed last with a default, so only the sign-in case has to name an issue.
        std::optional<ViewerCloudLoadIssue> issue = std::nullopt;
    };
    const auto nothing = [](EntryDialog &, ScriptedSaveAll &) {};
    const QList<Case> cases = {
        { "listed and free", true, kListed, nothing, true, true },
        { "window gives no save-all", false, kListed, nothing, false, false },
        { "nothing listed", true, {}, nothing, false, false },
        { "a run is under way", true, kListed,
            [](EntryDialog &, ScriptedSaveAll &saveAll) { saveAll.setAvailable(false); }, true,
            false },
        { "a project is being opened", true, kListed,
            [](EntryDialog &open, ScriptedSaveAll &) { open.dialog->download(kListed.first()); },
            true, false },
        { "the list is refreshing", true, kListed,
            [](EntryDialog &open, ScriptedSaveAll &) { open.dialog->refresh(); }, true, false },
        { "sign-in needed again", true, kListed, nothing, true, false,
            ViewerCloudLoadIssue::signInRequired },
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        ScriptedSaveAll saveAll;
        // A null pointer stands for a window that offers no save-all. `saveAll` is declared before
        // the dialog and so outlives it.
        EntryDialog open(each.withHandler ? &saveAll : nullptr, each.projects, each.issue);
        each.arrange(open, saveAll);
        settle();
        QPushButton *entry = open.entry();
        EXPECT_EQ(entry != nullptr, each.shown);
        if (entry) {
            EXPECT_EQ(entry->text(), QStringLiteral("Shrani vse lokalno"));
            EXPECT_FALSE(entry->icon().isNull());
            EXPECT_EQ(entry->isEnabled(), each.enabled);
            // The button and `canSaveAll` must agree, or a disabled button could stand beside a
            // method that still accepts the call.
            EXPECT_EQ(open.dialog->canSaveAll(), each.enabled);
        }
        // The method is called directly, also where the button is disabled or absent, so the guard
        // inside the dialog is tested as well as the look of the button.
        open.dialog->saveAllLocally();
        EXPECT_EQ(saveAll.runs.size(), each.enabled ? 1 : 0);
    }
}

TEST(ViewerCloudSaveAllEntry, FollowsTheRunsAvailability)
{
    ScriptedSaveAll saveAll;
    // Set without a signal before the dialog exists, so the disabled button proves that the state
    // is read on opening. The later change proves that the signal is followed.
    saveAll.available = false;
    EntryDialog open(&saveAll, kListed);
    ASSERT_TRUE(open.entry());
    EXPECT_FALSE(open.entry()->isEnabled());
    saveAll.setAvailable(true);
    settle();
    // The button is looked up again after the change, because updating the dialog may replace the
    // widget.
    ASSERT_TRUE(open.entry());
    EXPECT_TRUE(open.entry()->isEnabled());
}

TEST(ViewerCloudSaveAllEntry, ChoosingItClosesTheDialogAndRunsTheListedProjects)
{
    // Here the dialog gets the page's real save-all and not the scripted one. The page is declared
    // first, so it outlives the dialog that holds a pointer to its `save`.
    BulkSavePage window;
    const QList<ViewerCloudProject> projects = { window.project(QStringLiteral("p1"),
                                                     QStringLiteral("Hiša Novak")),
        window.project(QStringLiteral("p2"), QStringLiteral("Stanovanje Center")) };
    EntryDialog open(window.save, projects);
    ASSERT_TRUE(open.entry());
    ASSERT_TRUE(open.entry()->isEnabled());
    // The picture has to be taken before the click, which closes the dialog.
    saveGalleryImage(renderWithPopup(open.window, open.dialog->frame()),
        QStringLiteral("cloud-dialog-save-all"), QStringLiteral("home"));

    open.entry()->click();
    settle();
    ASSERT_TRUE(open.result.has_value());
    EXPECT_EQ(*open.result, std::nullopt); // nothing to open
    EXPECT_EQ(window.folderQuestions, QStringList{ QStringLiteral("Izberi mapo") });
    // The run goes on after its dialog has closed, so the result is waited for on the page's
    // window and not on the one the dialog stood over.
    ASSERT_TRUE(runUntil([&] { return window.resultDialog() != nullptr; }));
    EXPECT_EQ(window.recent->entries.size(), 2);
    EXPECT_EQ(window.recent->entries.at(0).displayName, QStringLiteral("Hiša Novak"));
    EXPECT_EQ(window.recent->entries.at(1).displayName, QStringLiteral("Stanovanje Center"));
}

} // namespace
} // namespace korvane::viewer_cloud_save_all_entry_test
