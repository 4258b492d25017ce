// Saving every listed cloud project into one folder from the page: when it may start, its
// progress and final statuses, the recent files, the result dialog, and an account change
// while it runs.
#include "bulk_save_fixture.h"
#include "home/bulk_download_metric.h"
#include "look/viewer_text_label.h"

#include <QLabel>

namespace korvane::viewer_cloud_bulk_save_test {
namespace {

using namespace korvane::testing;

// The ids follow the position in the list, counted from 1: `Hiša` and `Vrt` become `p1` and `p2`.
// The tests rely on this when they compare ids.
QList<ViewerCloudProject> projectsOf(BulkSavePage &window, const QStringList &names)
{
    QList<ViewerCloudProject> projects;
    for (int i = 0; i < names.size(); ++i) {
        projects.append(window.project(QStringLiteral("p%1").arg(i + 1), names.at(i)));
    }
    return projects;
}

QString titleOf(const ViewerModalDialog &dialog)
{
    // The label is found as a plain widget and then cast. If it is absent or of another type the
    // result is an empty string, so a comparison fails with a readable message and nothing
    // crashes.
    auto *title = dynamic_cast<ViewerTextLabel *>(
        dialog.findChild<QWidget *>(QStringLiteral("viewer-modal-title")));
    return title ? title->text() : QString();
}

// The metrics are picked out by their C++ type, in the order `findChildren` meets them. One in the
// error state gets a suffix, so a single string checks text and colouring together: `Ni uspelo: 1
// (napaka)` against a plain `Ni uspelo: 0`.
QStringList metricsOf(const QWidget &dialog)
{
    QStringList texts;
    for (QWidget *child : dialog.findChildren<QWidget *>()) {
        if (auto *metric = dynamic_cast<BulkDownloadMetric *>(child)) {
            texts.append(
                metric->text() + (metric->isError() ? QStringLiteral(" (napaka)") : QString()));
        }
    }
    return texts;
}

// The project id is the part of the object name after the prefix, so
// `viewer-bulk-download-failed-p4` gives `p4`.
QStringList failedRowsOf(const QWidget &dialog)
{
    QStringList ids;
    for (QWidget *child : dialog.findChildren<QWidget *>()) {
        if (child->objectName().startsWith(QStringLiteral("viewer-bulk-download-failed-"))) {
            ids.append(
                child->objectName().mid(QStringLiteral("viewer-bulk-download-failed-").size()));
        }
    }
    return ids;
}

// Five names, one with a letter outside ASCII. Their order matters: the test expects `Tretji` as 3
// of 5 and the recent files in this same order.
const QStringList kFiveNames = { QStringLiteral("Prvi"), QStringLiteral("Drugi"),
    QStringLiteral("Tretji"), QStringLiteral("Četrti"), QStringLiteral("Peti") };

TEST(ViewerCloudBulkSave, StartsOnlyWhenEveryConditionHolds)
{
    struct Case
    {
        const char *name;
        std::function<void(BulkSavePage &)> arrange;
        // Only the first case turns this off, so the other three each have a single reason for not
        // starting.
        bool withProjects = true;
    };
    const QList<Case> cases = {
        { "no listed projects", [](BulkSavePage &) {}, false },
        { "signed out", [](BulkSavePage &window) { window.cloud.switchTo(std::nullopt); } },
        { "page busy", [](BulkSavePage &window) { window.page->status().setBusy(true); } },
        { "no package downloads", [](BulkSavePage &window) { window.downloads.reset(); } },
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        BulkSavePage window;
        const QList<ViewerCloudProject> projects = each.withProjects
            ? projectsOf(window, { QStringLiteral("Hiša") })
            : QList<ViewerCloudProject>();
        // The condition is broken after the projects are built, because the fixture makes them.
        // The statuses are cleared afterwards, so nothing written while arranging counts as output
        // of the run.
        each.arrange(window);
        window.statuses.clear();
        // `isAvailable` takes no list and so cannot know that it would be empty. For that case the
        // check is left out, and only the refusal in `saveAll` is tested.
        EXPECT_FALSE(window.save->isAvailable() && each.withProjects);
        // The call is made although the save is unavailable, to show that `saveAll` checks the
        // conditions itself and does not depend on a disabled button.
        window.save->saveAll(projects);
        QApplication::processEvents();
        EXPECT_TRUE(window.folderQuestions.isEmpty());
        EXPECT_TRUE(window.statuses.isEmpty());
        EXPECT_FALSE(window.save->isRunning());
    }
}

TEST(ViewerCloudBulkSave, AChoiceThatDoesNotStandStopsBeforeAnythingRuns)
{
    struct Case
    {
        const char *name;
        // Null stands for a cancelled dialog. The text `target` only marks that a folder is
        // chosen: the path actually used comes from `targetFolder()` below.
        std::optional<QString> folder;
        bool switchAccount;
    };
    const QList<Case> cases = {
        { "folder dialog cancelled", std::nullopt, false },
        { "account changed while choosing", QStringLiteral("target"), true },
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        BulkSavePage window;
        const QList<ViewerCloudProject> projects = projectsOf(window, { QStringLiteral("Hiša") });
        window.folder = each.folder ? std::optional(window.targetFolder()) : std::nullopt;
        // The account changes while the folder question is open, after the conditions for starting
        // were already met. The run must therefore look at the account again once the answer
        // arrives.
        if (each.switchAccount) {
            window.whileChoosing = [&window] {
                window.cloud.switchTo(ViewerCloudAccount{
                    QStringLiteral("user-2"), QStringLiteral("bor@example.si") });
            };
        }
        window.save->saveAll(projects);
        QApplication::processEvents();
        // The question was asked exactly once in both cases, so it is the answer that stopped the
        // run and not an earlier check.
        EXPECT_EQ(window.folderQuestions, QStringList{ QStringLiteral("Izberi mapo") });
        EXPECT_FALSE(window.save->isRunning());
        // No package was fetched, so projects listed for one account are not downloaded after a
        // switch to another.
        EXPECT_EQ(window.downloads->downloads, 0);
        EXPECT_FALSE(window.resultDialog());
    }
}

TEST(ViewerCloudBulkSave, ReportsEveryProjectAndRecordsTheSavedFiles)
{
    BulkSavePage window;
    const QList<ViewerCloudProject> projects = projectsOf(window, kFiveNames);
    window.statuses.clear();
    ASSERT_TRUE(window.run(projects));

    EXPECT_EQ(window.folderQuestions, QStringList{ QStringLiteral("Izberi mapo") });
    EXPECT_EQ(window.libraryErrorsCleared, 1) << "a run clears the library's error text";
    // Seven is one preparing status, one for each of the five projects and one final status. More
    // are allowed, which is why only the first and the last are read by position.
    ASSERT_GE(window.statuses.size(), 7);
    EXPECT_EQ(window.statuses.at(0),
        std::make_pair(QStringLiteral("Pripravljam varen prenos 5 projektov…"), false));
    EXPECT_TRUE(
        window.statuses.contains(std::make_pair(QStringLiteral("Prenašam Tretji (3/5)…"), false)));
    EXPECT_EQ(window.statuses.last(),
        std::make_pair(
            QStringLiteral("5 projektov je varno shranjenih v ") + window.targetFolder() + u'.',
            false));
    // Both the flag and the progress must be gone once the run has ended, or the entry would stay
    // blocked.
    EXPECT_FALSE(window.save->isRunning());
    EXPECT_EQ(window.save->progress(), std::nullopt);
    // Each saved project is retried once, in the order listed. The failing run further down shows
    // that a project not saved is left out.
    EXPECT_EQ(window.retried,
        (QStringList{ QStringLiteral("p1"), QStringLiteral("p2"), QStringLiteral("p3"),
            QStringLiteral("p4"), QStringLiteral("p5") }));

    ASSERT_EQ(window.recent->entries.size(), 5);
    for (int i = 0; i < 5; ++i) {
        const ViewerRecentFileEntry &entry = window.recent->entries.at(i);
        EXPECT_EQ(entry.path,
            QDir(window.targetFolder()).filePath(kFiveNames.at(i) + QStringLiteral(".korvane")));
        EXPECT_EQ(entry.displayName, kFiveNames.at(i));
        EXPECT_EQ(entry.kind, ViewerRecentFileKind::korvane);
        EXPECT_EQ(entry.origin, ViewerRecentFileOrigin::local);
        // The entry is recorded as an ordinary local file: it carries no cloud project id and no
        // thumbnail.
        EXPECT_EQ(entry.cloudProjectId, std::nullopt);
        EXPECT_EQ(entry.thumbnailPng, std::nullopt);
    }

    ViewerCloudBulkDownloadResultDialog *dialog = window.resultDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(titleOf(*dialog), QStringLiteral("Vsi projekti so varno shranjeni"));
    EXPECT_EQ(metricsOf(*dialog),
        (QStringList{ QStringLiteral("Novo preneseno: 5"), QStringLiteral("Že varno shranjeno: 0"),
            QStringLiteral("Ni uspelo: 0") }));
    EXPECT_TRUE(failedRowsOf(*dialog).isEmpty());
    // The first result is finished before the second run, so the dialog looked up later belongs to
    // that run and `dialog` is not used again until it is reassigned.
    window.finishResult();

    // A second run into the same folder finds every project saved and downloads nothing.
    const int downloads = window.downloads->downloads;
    // Clearing the list makes the later count of five prove that projects already present are
    // recorded again, and not only newly downloaded ones.
    window.recent->entries.clear();
    ASSERT_TRUE(window.run(projects));
    EXPECT_EQ(window.downloads->downloads, downloads);
    EXPECT_EQ(window.statuses.last(),
        std::make_pair(
            QStringLiteral("5 projektov je varno shranjenih v ") + window.targetFolder() + u'.',
            false));
    EXPECT_EQ(window.recent->entries.size(), 5);
    dialog = window.resultDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(titleOf(*dialog), QStringLiteral("Vsi projekti so varno shranjeni"));
    // The five projects move from the first metric to the second, while the title and the status
    // stay the same as after a fresh download.
    EXPECT_EQ(metricsOf(*dialog),
        (QStringList{ QStringLiteral("Novo preneseno: 0"), QStringLiteral("Že varno shranjeno: 5"),
            QStringLiteral("Ni uspelo: 0") }));
}

TEST(ViewerCloudBulkSave, OneFailureAmongTenIsCountedAndListed)
{
    BulkSavePage window;
    QList<ViewerCloudProject> projects;
    for (int i = 1; i <= 10; ++i) {
        // The last argument is false for the fourth project only, which makes that one download
        // fail. A failure in the middle also shows that the run goes on with the projects after
        // it.
        projects.append(window.project(
            QStringLiteral("p%1").arg(i), QStringLiteral("Projekt %1").arg(i), i != 4));
    }
    // `run` is true here although a project fails: it tells that the run came to its end, not that
    // everything was saved.
    ASSERT_TRUE(window.run(projects));

    // The second member of the pair is the error flag. One failure among ten is enough to set it,
    // even with nine files saved.
    EXPECT_EQ(window.statuses.last(),
        std::make_pair(QStringLiteral("9 projektov je shranjenih, 1 ni uspelo."), true));
    EXPECT_EQ(window.recent->entries.size(), 9);
    EXPECT_EQ(window.retried.size(), 9);
    EXPECT_FALSE(window.retried.contains(QStringLiteral("p4")))
        << "a project not copied has no package for its preview";
    ViewerCloudBulkDownloadResultDialog *dialog = window.resultDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(titleOf(*dialog), QStringLiteral("Prenos je delno končan"));
    EXPECT_EQ(failedRowsOf(*dialog), QStringList{ QStringLiteral("p4") });
    EXPECT_EQ(metricsOf(*dialog),
        (QStringList{ QStringLiteral("Novo preneseno: 9"), QStringLiteral("Že varno shranjeno: 0"),
            QStringLiteral("Ni uspelo: 1 (napaka)") }));
    // The failed project must leave no file under its final name, since a later run could take
    // such a file for a saved project.
    EXPECT_FALSE(QFileInfo::exists(
        QDir(window.targetFolder()).filePath(QStringLiteral("Projekt 4.korvane"))));
}

TEST(ViewerCloudBulkSave, AMissingFolderFailsTheWholeRunWithoutADialog)
{
    BulkSavePage window;
    const QList<ViewerCloudProject> projects = projectsOf(window, { QStringLiteral("Hiša") });
    // This path is never created, so the run fails on the folder before any project. The outcome
    // is one error status, with no list of results to show.
    window.folder = window.dir.filePath(QStringLiteral("ni-je"));
    ASSERT_TRUE(window.run(projects));

    EXPECT_EQ(window.statuses.last(),
        std::make_pair(
            QStringLiteral("Množični prenos ni uspel: Izbrana ciljna mapa ne obstaja."), true));
    EXPECT_FALSE(window.resultDialog());
    EXPECT_FALSE(window.save->isRunning());
    EXPECT_TRUE(window.recent->entries.isEmpty());
}

TEST(ViewerCloudBulkSave, AnAccountChangeClearsTheFlagWhileTheRunStillReports)
{
    BulkSavePage window;
    const QList<ViewerCloudProject> projects =
        projectsOf(window, { QStringLiteral("Hiša"), QStringLiteral("Vrt") });
    // Held downloads stay pending until they are released, which freezes the run at its first
    // project so that its state can be examined.
    window.downloads->hold = true;
    int availabilityChanges = 0;
    // The connection is made before the run starts, so a change at the start is counted too.
    QObject::connect(
        window.save, &ViewerCloudSaveAll::availabilityChanged, [&] { ++availabilityChanges; });
    window.save->saveAll(projects);
    ASSERT_TRUE(runUntil([&] { return !window.downloads->held.isEmpty(); }));

    EXPECT_TRUE(window.save->isRunning());
    EXPECT_FALSE(window.save->isAvailable());
    // The position counts from 1 and names the project in work, so the first of two is `{1, 2,
    // "Hiša"}`, matching the `(1/2)` in the status below.
    EXPECT_EQ(
        window.save->progress(), (ViewerCloudBulkDownloadProgress{ 1, 2, QStringLiteral("Hiša") }));
    EXPECT_FALSE(window.page->status().isBusy()); // the page itself stays free
    EXPECT_EQ(window.page->status().text(), QStringLiteral("Prenašam Hiša (1/2)…"));
    window.save->saveAll(projects); // a second run is held back
    // Still one folder question: the second call returned before asking, so it cannot start a run
    // beside the first.
    EXPECT_EQ(window.folderQuestions.size(), 1);

    // The download is still held at this point, so the cleared flag and progress come from the
    // account change alone and not from the end of the run.
    window.cloud.switchTo(
        ViewerCloudAccount{ QStringLiteral("user-2"), QStringLiteral("bor@example.si") });
    EXPECT_FALSE(window.save->isRunning());
    EXPECT_EQ(window.save->progress(), std::nullopt);
    EXPECT_GE(availabilityChanges, 2);

    // Releasing lets the old run go on to its end. It still writes both files, the final status
    // and the recent entries, although the account has changed meanwhile.
    window.downloads->release();
    ASSERT_TRUE(runUntil([&] { return window.resultDialog() != nullptr; }));
    EXPECT_EQ(window.statuses.last(),
        std::make_pair(
            QStringLiteral("2 projektov je varno shranjenih v ") + window.targetFolder() + u'.',
            false));
    EXPECT_EQ(window.recent->entries.size(), 2);
    EXPECT_TRUE(window.retried.isEmpty()); // not for another account
    // The late end of the old run must not bring the flag or the progress back.
    EXPECT_FALSE(window.save->isRunning());
    EXPECT_EQ(window.save->progress(), std::nullopt);
}

} // namespace
} // namespace korvane::viewer_cloud_bulk_save_test
