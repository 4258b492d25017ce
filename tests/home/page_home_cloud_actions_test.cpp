// The page's cloud library actions over fakes of the cloud and the library: the opening with its
// mark, status and preview retry; verified copies with their names, dialog and one-at-a-time
// mark; archiving with its refresh and texts; a new project with its failure table; and the
// texts that name revisions.
#include "base/failure.h"
#include "base/sha256.h"
#include "base/shared_future.h"
#include "base/verified_copy.h"
#include "bulk_save_fixture.h"
#include "cloud/screens/viewer_cloud_revision_copy.h"
#include "cloud/screens/viewer_cloud_texts.h"
#include "cloud/viewer_cloud_conflicts.h"
#include "editing/drafts/memory_viewer_draft_store.h"
#include "home/cloud_action_markers.h"
#include "home/cloud_project_card.h"
#include "home/cloud_revision_texts.h"
#include "home/home_screen_part.h"
#include "home/home_sections_controller.h"
#include "home/page_home.h"
#include "home/page_home_cloud_actions.h"
#include "home_fixtures.h"
#include "library/viewer_library_project_card.h"
#include "look/viewer_modal_dialog.h"
#include "look/viewer_theme_scope.h"
#include "shell/error_message.h"
#include "shell/page/file_dialog_service.h"
#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_liveness.h"
#include "shell/page/page_status.h"
#include "shell/page/page_stores.h"
#include "shell/page/page_tabs.h"
#include "shell/settings/viewer_settings_store.h"
#include "support/event_waits.h"
#include "support/gallery.h"
#include "support/package_fixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace korvane::page_home_cloud_actions_test {
namespace {

using namespace Qt::StringLiterals;
using home_testing::cloudProject;

// This one account is the page's signed-in user, the gateway's current user and the user id on
// published revisions, so the three agree unless a test switches the account.
const ViewerCloudAccount kSignedIn{ home_testing::kOwner, u"ana.novak@example.si"_s };

// Copies the project's latest revision and changes just the id and the creation time, so digest,
// length and project identity stay shared. Minutes count from 9:00 local time on 5 March 2025: 30
// gives 9:30, and -24 * 60 gives 9:00 on the day before.
ViewerCloudBackup revisionAt(const ViewerCloudProject &project, const QString &id, int minutes)
{
    ViewerCloudBackup revision = project.latestBackup;
    revision.id = id;
    revision.createdAt = Instant::fromDateTime(
        QDateTime(QDate(2025, 3, 5), QTime(9, 0), Qt::LocalTime).addSecs(minutes * 60));
    return revision;
}

// A project with three revisions, newest first: "r3" (latest), "r2", "r1".
ViewerCloudProject threeRevisions()
{
    ViewerCloudProject project = cloudProject(u"hisa"_s, u"Hiša Novak"_s);
    // The latest revision is replaced first, because the two older ones below are copied from it
    // and the list must start with the same revision.
    project.latestBackup = revisionAt(project, u"r3"_s, 30);
    project.backups = { project.latestBackup, revisionAt(project, u"r2"_s, 20),
        revisionAt(project, u"r1"_s, 10) };
    return project;
}

// Stands in for the cloud and writes its calls down as text, in order. Downloads and archive
// changes stay pending until the test resolves or fails the stored promise, which lets a test look
// at the page in mid-action. Writing and publishing a new project return finished futures instead.
class FakeActionsCloud : public HomeActionsCloud
{
public:
    bool available = true;
    QList<SharedPromise<QString>> downloads;
    QList<SharedPromise<void>> archives;
    QStringList calls;
    // A null pointer means the step succeeds; a stored exception makes the write fail. The publish
    // failure below works the same way.
    std::exception_ptr writeFailure;
    std::exception_ptr publishFailure;
    // When set, it is returned in place of the revision that matches the written artifact, which
    // lets a test return another project's identity.
    std::optional<ViewerCloudBackup> publishedOverride;
    // Keeps the last artifact that was really written. A failed write leaves it alone, so it can
    // still describe the package of an earlier attempt.
    std::optional<ViewerCloudInitialProjectArtifact> written;
    QTemporaryDir folder;

    bool isAvailable() const override { return available; }
    QFuture<QString> downloadBackup(const ViewerCloudBackup &revision) override
    {
        // The call is noted before the promise is made, so the last entry and the last promise
        // belong together while a download is the latest call.
        calls.append(u"download "_s + revision.id);
        downloads.append(SharedPromise<QString>());
        return downloads.last().future();
    }
    QFuture<void> setProjectArchived(const ViewerCloudProject &project, bool archived) override
    {
        calls.append((archived ? u"archive "_s : u"restore "_s) + project.projectId);
        archives.append(SharedPromise<void>());
        return archives.last().future();
    }
    QFuture<ViewerCloudInitialProjectArtifact> writeNewProject(
        const CloudProjectDraft &draft) override
    {
        // The name and the rooms, joined by a bar, go into one entry: a draft "Novak kopalnica"
        // with the room "Prostor 1" gives "write Novak kopalnica Prostor 1".
        calls.append(u"write "_s + draft.name + u" "_s + draft.spaceNames.join(u'|'));
        // The failure travels inside the future rather than being thrown, and no file has been
        // created at this point.
        if (writeFailure) {
            return failedFuture<ViewerCloudInitialProjectArtifact>(writeFailure);
        }
        ViewerCloudInitialProjectArtifact artifact;
        // The package gets a folder of its own inside the temporary one. A repeated write may find
        // that folder already there; mkdir then returns false and the folder is used again.
        QDir(folder.path()).mkdir(u"korvane-viewer-cloud-project-test"_s);
        artifact.file = folder.filePath(u"korvane-viewer-cloud-project-test/novi.korvane"_s);
        QFile file(artifact.file);
        file.open(QIODevice::WriteOnly);
        file.write("paket");
        artifact.project.id = u"novi"_s;
        artifact.project.name = draft.name;
        // Has the 64 characters of a SHA-256 in hex but is not computed from the file. The length
        // below does match: "paket" is five bytes.
        artifact.sha256 = u"aa"_s.repeated(32);
        artifact.byteLength = 5;
        // Remembered so that tests can check the file is gone afterwards and can list a project
        // with the same digest.
        written = artifact;
        return QtFuture::makeReadyFuture(artifact);
    }
    QFuture<ViewerCloudBackup> publishNewProject(
        const ViewerCloudInitialProjectArtifact &artifact) override
    {
        calls.append(u"publish "_s + artifact.project.id);
        if (publishFailure) {
            return failedFuture<ViewerCloudBackup>(publishFailure);
        }
        // By default the published revision repeats the artifact's project id, name and digest
        // under the signed-in user, which is the identity the caller expects back.
        ViewerCloudBackup published;
        published.id = u"rev-novi"_s;
        published.userId = kSignedIn.id;
        published.projectId = artifact.project.id;
        published.projectName = artifact.project.name;
        published.sha256 = artifact.sha256;
        return QtFuture::makeReadyFuture(publishedOverride.value_or(published));
    }
};

// Holds the library's state in plain fields that the tests set and read directly. The actions see
// the same fields through view() and change them through the setter and the refresh.
class FakeActionsLibrary : public HomeActionsLibrary
{
public:
    CloudLibraryFields fields;
    QList<std::optional<QString>> errors;
    QList<bool> refreshes;
    // What the next refresh lists.
    std::function<void(CloudLibraryFields &)> onRefresh;

    CloudLibraryFields view() const override { return fields; }
    // Writes through to the fields, so a test reads the current error where the view shows it. A
    // nullopt clears it.
    void setActionError(const std::optional<QString> &text) override
    {
        errors.append(text);
        fields.actionError = text;
    }
    // Notes whether the refresh was a background one, then lets the test change the listing before
    // the finished future is returned. A caller that continues on that future therefore sees the
    // new projects.
    QFuture<void> refreshCloudProjects(bool background) override
    {
        refreshes.append(background);
        if (onRefresh) {
            onRefresh(fields);
        }
        return QtFuture::makeReadyFuture();
    }
};

// The home screen's listing of the same fake library.
class ListedLibrary : public HomeCloudLibrary
{
public:
    explicit ListedLibrary(std::shared_ptr<FakeActionsLibrary> library)
        : m_library(std::move(library))
    {
    }
    // Reads the shared fields anew on each call, so a change made by an action shows up the next
    // time the home screen is built.
    CloudLibraryFields view() const override { return m_library->fields; }

private:
    std::shared_ptr<FakeActionsLibrary> m_library;
};

// Answers inside the call itself, without showing a window. A nullopt answer stands for
// cancelling, and save requests are kept so that their texts can be checked.
class ScriptedSaveDialog : public FileDialogService
{
public:
    std::optional<QString> answer;
    QList<FileSaveRequest> requests;

    // Opening a file always counts as cancelled here; these tests script just the save dialog.
    void chooseFileToOpen(const FileOpenRequest &, QWidget *, Chosen chosen) override
    {
        chosen(std::nullopt);
    }
    void chooseFileToSave(const FileSaveRequest &request, QWidget *, Chosen chosen) override
    {
        requests.append(request);
        chosen(answer);
    }
};

// Builds a real page whose home actions work on the fakes. Tests call the actions directly or
// through a card, then settle the pending promises and compare status line, markers, tabs and
// library fields.
class PageHomeCloudActionsTest : public home_testing::HomeWidgetTest
{
protected:
    // Destroys the page. The plain pointers to actions, markers and recent files are not cleared,
    // so they must not be used afterwards.
    void dropWidgets() override { page.reset(); }

    // Reads listedOnHome while building, so that flag has to be set before the call. The draft,
    // the dialog's answer and the fakes' fields are looked up later, at the moment an action needs
    // them, and may change between actions.
    void makePage()
    {
        PageServices services;
        services.settingsStore = [this] {
            return std::make_unique<ViewerSettingsStore>(home.filePath(u"settings"_s));
        };
        services.draftStore = [] { return std::make_unique<MemoryViewerDraftStore>(); };
        // The store's address is kept before ownership passes to the caller, which lets a test
        // read the recorded entries later.
        services.recentFilesStore = [this] {
            auto store =
                std::make_unique<testing::RecordingRecentFiles>(home.filePath(u"recent"_s));
            recent = store.get();
            return store;
        };
        services.fileDialog = dialog;
        // The parameter hides the fixture's member of the same name, so the actions are made for
        // the page handed in, not for the member that is assigned further down.
        services.home = pageHomeFactory([this](KorvaneViewerPage &page) {
            HomeScreenSeams seams;
            PageHomeCloudActionsServices parts;
            parts.cloud = cloud;
            parts.library = library;
            // Records the project's id instead of loading a preview, so a test can tell whether a
            // retry was asked for and for which card.
            parts.retryCardPreview = [this](const ViewerCloudProject &project) {
                retried.append(project.projectId);
            };
            // Replaces the form: counts the question and answers at once with the fixture's draft,
            // where an empty draft means the user cancelled.
            parts.askNewProject =
                [this](
                    QWidget *, std::function<void(const std::optional<CloudProjectDraft> &)> done) {
                    asked += 1;
                    done(draft);
                };
            // The seams share ownership of the actions, while the fixture keeps a plain pointer
            // for calling them directly.
            auto made = std::make_shared<PageHomeCloudActions>(page, parts);
            actions = made.get();
            seams.actions = made;
            // Without this the home screen gets no library of its own, and the actions still work
            // on the fake one.
            if (listedOnHome) {
                seams.library = std::make_shared<ListedLibrary>(library);
            }
            return seams;
        });
        ViewerPageInputs inputs;
        if (listedOnHome) {
            gateway.current = kSignedIn;
            inputs.cloudService = &gateway; // the home screen shows its cloud section
        }
        page = std::make_unique<KorvaneViewerPage>(inputs, services);
        page->resize(1000, 700);
        page->show();
        page->setAccount(kSignedIn);
        markers = &PageHome::of(*page)->markers();
    }

    // Writes the sample package into the temporary folder and returns its path, ready to be handed
    // to a pending download as its result.
    QString package(const QString &name)
    {
        return testing::PackageFixture::sample().writeTo(home.filePath(name));
    }

    // Declared before the page, as are the fakes and the gateway. Members are destroyed in reverse
    // order, so the page goes first and what it points to outlives it.
    QTemporaryDir home;
    std::shared_ptr<FakeActionsCloud> cloud = std::make_shared<FakeActionsCloud>();
    std::shared_ptr<FakeActionsLibrary> library = std::make_shared<FakeActionsLibrary>();
    std::shared_ptr<ScriptedSaveDialog> dialog = std::make_shared<ScriptedSaveDialog>();
    std::optional<CloudProjectDraft> draft;
    bool listedOnHome = false; // the home screen lists the fake library's projects
    testing::SwitchableCloud gateway;
    // Counts how often the new-project form was asked for, which separates a refusal before the
    // form from a failure after it.
    int asked = 0;
    QStringList retried;
    std::unique_ptr<KorvaneViewerPage> page;
    PageHomeCloudActions *actions = nullptr;
    CloudActionMarkers *markers = nullptr;
    testing::RecordingRecentFiles *recent = nullptr;
};

TEST(CloudRevisionTexts, TitlesNumbersAndCopyNames)
{
    const ViewerCloudProject project = threeRevisions();
    // Belongs to the project but is missing from its list of revisions, so it has no number and
    // must be named by its date.
    ViewerCloudBackup unlisted = revisionAt(project, u"0123456789abcdef"_s, -24 * 60);
    unlisted.createdAt = Instant::fromDateTime(QDateTime(QDate(2025, 3, 4), QTime(9, 7), Qt::UTC));
    // Numbers count from the oldest: with three revisions, index 1 is number 2 and index 2 is
    // number 1, while the latest carries just the project's name. The unlisted one takes its date
    // and the first eight characters of its id, "01234567".
    const struct
    {
        ViewerCloudBackup revision;
        QString title;
        QString name;
    } rows[] = {
        { project.backups.at(0), u"projekt Hiša Novak"_s, u"Hiša Novak.korvane"_s },
        { project.backups.at(1), u"različico 2 projekta Hiša Novak"_s,
            u"Hiša Novak - Različica 2.korvane"_s },
        { project.backups.at(2), u"različico 1 projekta Hiša Novak"_s,
            u"Hiša Novak - Različica 1.korvane"_s },
        { unlisted,
            u"različico z dne "_s + formatCloudRevisionDate(unlisted.createdAt)
                + u" projekta Hiša Novak"_s,
            u"Hiša Novak - 2025-03-04 - 01234567.korvane"_s },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.revision.id.toStdString());
        EXPECT_EQ(cloudRevisionTitle(project, row.revision), row.title);
        EXPECT_EQ(viewerCloudRevisionCopyName(project, row.revision), row.name);
    }
    // The suffix is recognised in capitals too and then left as typed. A different suffix is kept
    // and extended, so "Hiša.zip" becomes "Hiša.zip.korvane" rather than losing its ending.
    const struct
    {
        QString chosen;
        QString used;
    } paths[] = { { u"/k/Hiša.KORVANE"_s, u"/k/Hiša.KORVANE"_s },
        { u"/k/Hiša"_s, u"/k/Hiša.korvane"_s }, { u"/k/Hiša.zip"_s, u"/k/Hiša.zip.korvane"_s } };
    for (const auto &path : paths) {
        EXPECT_EQ(viewerCloudRevisionCopyPath(path.chosen), path.used);
    }
}

TEST(VerifiedCopy, AFailedCheckLeavesTheEarlierFileAndNoTemporary)
{
    QTemporaryDir folder;
    const QString source = folder.filePath(u"source"_s);
    const QString target = folder.filePath(u"target"_s);
    {
        // The inner block closes both files, so their contents are on disk before the first copy
        // reads them.
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("nove vsebine");
        QFile earlier(target);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("prejšnja");
    }
    // A digest that does not belong to the source, used by the row that tests the digest alone.
    const QString sha = u"5a7f4b9a3d5b0c41b1dfb0ff3f4b4e4c6f2b5b5f4e2b7a4e0d0b5e5b2c6f1e9a"_s;
    // Hidden files are included, because a temporary left behind under a hidden name would
    // otherwise go unnoticed.
    const auto entries = [&] {
        return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    };
    // Each row breaks one thing: the stated length is 3 where the source has 12 bytes, the digest
    // is another one, or the temporary file is changed after it was written.
    const struct
    {
        const char *name;
        std::optional<qint64> length;
        bool spoil;
    } failing[] = { { "wrong length", 3, false }, { "wrong digest", std::nullopt, false },
        { "spoiled after writing", std::nullopt, true } };
    const QString right = sha256HexOfFile(source);
    for (const auto &row : failing) {
        SCOPED_TRACE(row.name);
        // The right digest goes with the wrong length and with the spoiled file, so those rows
        // cannot fail merely because of a wrong expected digest. The middle row gets the wrong
        // digest and no length.
        const VerifiedCopyCheck check{ row.length, row.spoil || row.length ? right : sha,
            u"Kopija ni prestala preverjanja."_s };
        try {
            // The callback receives the temporary file before it is checked. At that point neither
            // the group nor others may read it, since it already holds the project's contents.
            copyFileVerified(source, target, check, [&](const QString &temporary) {
                EXPECT_EQ(QFile::permissions(temporary) & (QFile::ReadOther | QFile::ReadGroup),
                    QFile::Permissions());
                if (row.spoil) {
                    // One appended byte makes the temporary 13 bytes long while the source stays
                    // as it was. The copy must still fail, which shows that the check reads what
                    // was written and not the source.
                    QFile file(temporary);
                    file.open(QIODevice::Append);
                    file.write("x");
                }
            });
            // Reached only when the copy throws nothing, which is itself the failure.
            ADD_FAILURE() << "the copy was taken";
        } catch (const FormatException &failure) {
            EXPECT_EQ(failure.message(), u"Kopija ni prestala preverjanja."_s);
        }
        // After a failed check the target still holds the earlier text, and the folder holds the
        // two original files alone.
        QFile earlier(target);
        ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
        EXPECT_EQ(earlier.readAll(), QByteArray("prejšnja"));
        EXPECT_EQ(entries(), QStringList({ u"source"_s, u"target"_s }));
    }
    // With the true length of 12 and the right digest, the same call replaces the earlier file.
    // The message is a filler, since this check passes.
    copyFileVerified(source, target, { 12, right, u"-"_s });
    QFile copied(target);
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), QByteArray("nove vsebine"));
    EXPECT_EQ(entries(), QStringList({ u"source"_s, u"target"_s }));
}

TEST_F(PageHomeCloudActionsTest, OpeningMarksReportsAndRetriesOnlyTheLatestPreview)
{
    makePage();
    const ViewerCloudProject project = threeRevisions();
    library->fields.projects = { project };
    // An error left from an earlier action; starting a new opening has to clear it.
    library->fields.actionError = u"stara napaka"_s;

    actions->openCloudBackup(project, project.backups.at(1));
    EXPECT_EQ(page->status().text(), u"Varno pripravljam različico 2 projekta hiša novak…"_s);
    EXPECT_EQ(markers->openingId(), u"hisa"_s);
    EXPECT_EQ(library->fields.actionError, std::nullopt);
    actions->openCloudProject(project); // one opening at a time
    EXPECT_EQ(cloud->calls, QStringList({ u"download r2"_s }));

    // Resolving the promise does not finish the opening on the spot. The mark disappears last, so
    // the test runs the event loop until it is gone.
    cloud->downloads.last().resolve(package(u"r2.korvane"_s));
    ASSERT_TRUE(testing::runUntil([&] { return !markers->openingId(); }));
    ASSERT_EQ(page->tabs().tabs().size(), 1);
    EXPECT_EQ(page->tabs().tabs().first()->view.cloudProjectId, u"hisa"_s);
    EXPECT_TRUE(retried.isEmpty()) << "an older revision leaves the card's preview";

    // Opening the project rather than a revision takes the latest, "r3". That is the revision the
    // card pictures, so this time the preview is retried.
    actions->openCloudProject(project);
    cloud->downloads.last().resolve(package(u"r3.korvane"_s));
    ASSERT_TRUE(testing::runUntil([&] { return !markers->openingId(); }));
    EXPECT_EQ(retried, QStringList({ u"hisa"_s }));
    EXPECT_EQ(page->tabs().tabs().size(), 2);

    // A failed download shows the library's text in the section and the status line.
    actions->openCloudProject(project);
    cloud->downloads.last().fail(Failure(u"broken"_s));
    ASSERT_TRUE(testing::runUntil([&] { return !markers->openingId(); }));
    EXPECT_TRUE(page->status().isError());
    EXPECT_EQ(library->fields.actionError, page->status().text());
    EXPECT_FALSE(page->status().text().isEmpty());

    // An account that changed during the download ends the opening without a word.
    actions->openCloudProject(project);
    page->setAccount(ViewerCloudAccount{ u"other"_s, u"b@example.si"_s });
    // Read after the account switch, so that the comparison covers just what the finished download
    // does to the status line.
    const QString before = page->status().text();
    cloud->downloads.last().resolve(package(u"other.korvane"_s));
    // The mark is taken away even though no tab opens; otherwise the one-at-a-time rule would
    // block later openings.
    ASSERT_TRUE(testing::runUntil([&] { return !markers->openingId(); }));
    EXPECT_EQ(page->tabs().tabs().size(), 2);
    EXPECT_EQ(page->status().text(), before);
}

// A press on a listed project's card opens its latest revision. The home screen is rebuilt as
// the window's layout rebuilds it, at once on every change of the status line: the opening's
// status gives the card new inputs while its action, and the project it holds, still run.
TEST_F(PageHomeCloudActionsTest, ACardPressOpensTheProjectTheRebuildReplacedUnderIt)
{
    // Set before makePage, which reads it to connect the gateway and give the home screen its
    // library.
    listedOnHome = true;
    library->fields.projects = { threeRevisions() };
    library->fields.live = true;
    makePage();
    PageHome &pageHome = *PageHome::of(*page);
    // The card is looked up among the screen's widgets below, so its section is opened before the
    // screen is built.
    pageHome.sections().setHomeSectionExpanded(ViewerHomeSection::cloud, true);
    WorkspaceLayoutActions layoutActions;
    HomeScreenPart part(pageHome, layoutActions);
    const WorkspaceLayoutFacts facts;
    const std::unique_ptr<QWidget> screen(part.update(facts));
    // The screen is the connection's context, and it is destroyed before the facts and the part
    // that the lambda refers to. No status change can reach the lambda after they are gone.
    QObject::connect(&page->status(), &PageStatus::changed, screen.get(),
        [&part, &facts] { part.update(facts); });
    screen->resize(1000, 700);
    screen->show();
    auto *card = screen->findChild<CloudProjectCard *>(u"home-cloud-project-semantics-hisa"_s);
    ASSERT_NE(card, nullptr);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // sendEvent delivers the key press within the call. The action, its new status text and the
    // rebuild caused by that text have therefore all run when the checks below begin.
    QApplication::sendEvent(card->card()->tapArea(), &press);

    EXPECT_EQ(cloud->calls, QStringList({ u"download r3"_s }));
    EXPECT_EQ(markers->openingId(), u"hisa"_s);
    EXPECT_EQ(page->status().text(), u"Varno pripravljam projekt hiša novak…"_s);
    EXPECT_TRUE(card->inputs().opening) << "the screen was rebuilt during the press";
    cloud->downloads.last().resolve(package(u"r3.korvane"_s));
    ASSERT_TRUE(testing::runUntil([&] { return !markers->openingId(); }));
    ASSERT_EQ(page->tabs().tabs().size(), 1);
    EXPECT_EQ(page->tabs().tabs().first()->view.cloudProjectId, u"hisa"_s);
    EXPECT_EQ(retried, QStringList({ u"hisa"_s }));
}

TEST_F(PageHomeCloudActionsTest, SavingAsksWithTheSuffixCopiesVerifiedAndRunsOnce)
{
    makePage();
    const ViewerCloudProject project = threeRevisions();
    const QString source = package(u"cache.korvane"_s);
    // Carries the true digest and length of the file that will be downloaded. The plain project
    // keeps the fixture's digest, which does not match, and serves for the failing copy further
    // down.
    ViewerCloudProject verified = project;
    verified.latestBackup.sha256 = sha256HexOfFile(source);
    verified.latestBackup.byteLength = QFileInfo(source).size();
    // The list's first entry has to stay the same revision as the latest one, as threeRevisions
    // sets it up.
    verified.backups.first() = verified.latestBackup;

    // Chosen without a suffix, so the copy is expected under "Kopija.korvane".
    dialog->answer = home.filePath(u"Kopija"_s);
    actions->saveCloudProjectLocally(verified);
    ASSERT_EQ(dialog->requests.size(), 1);
    // Refers into the dialog's list, so it is used just until the next request is appended.
    const FileSaveRequest &request = dialog->requests.first();
    EXPECT_EQ(request.confirmButtonText, u"Shrani lokalno"_s);
    EXPECT_EQ(request.suggestedName, u"Hiša Novak.korvane"_s);
    EXPECT_EQ(request.defaultSuffix, u"korvane"_s);
    EXPECT_EQ(
        request.typeGroups, QList<FileTypeGroup>({ { u"Projekt Korvane"_s, { u"korvane"_s } } }));
    EXPECT_EQ(page->status().text(), u"Prenašam in preverjam lokalno kopijo…"_s);
    EXPECT_EQ(markers->actingId(), u"hisa"_s);

    actions->saveCloudProjectLocally(verified); // a second save while one runs does nothing
    EXPECT_EQ(dialog->requests.size(), 1);

    cloud->downloads.last().resolve(source);
    ASSERT_TRUE(testing::runUntil([&] { return !markers->actingId(); }));
    const QString written = home.filePath(u"Kopija.korvane"_s);
    EXPECT_EQ(page->status().text(), u"Projekt je varno shranjen lokalno: "_s + written);
    EXPECT_FALSE(page->status().isError());
    EXPECT_EQ(sha256HexOfFile(written), verified.latestBackup.sha256);
    // The latest revision was downloaded, so saving it retries the card's preview just as opening
    // it does.
    EXPECT_EQ(retried, QStringList({ u"hisa"_s }));
    // The recent-files entry is waited for separately, because it may be written after the mark
    // has gone.
    ASSERT_TRUE(testing::runUntil([&] { return recent->entries.size() == 1; }));
    EXPECT_EQ(recent->entries.first().path, written);
    // The entry shows the project's name and not the chosen file name, "Kopija".
    EXPECT_EQ(recent->entries.first().displayName, u"Hiša Novak"_s);
    EXPECT_EQ(recent->entries.first().kind, ViewerRecentFileKind::korvane);
    EXPECT_EQ(recent->entries.first().origin, ViewerRecentFileOrigin::local);

    // A copy whose digest differs fails and leaves the earlier copy as it was. The user
    // confirms replacing it by its whole name: "Kopija" alone would be asked again.
    dialog->answer = written;
    // The downloaded bytes are the same as before, but this project expects another digest, so the
    // check fails.
    actions->saveCloudProjectLocally(project);
    cloud->downloads.last().resolve(source);
    ASSERT_TRUE(testing::runUntil([&] { return !markers->actingId(); }));
    EXPECT_EQ(page->status().text(),
        u"Lokalno shranjevanje ni uspelo: Lokalna kopija ni prestala preverjanja SHA-256."_s);
    EXPECT_TRUE(page->status().isError());
    EXPECT_EQ(sha256HexOfFile(written), verified.latestBackup.sha256);

    // Cancelled: no mark, no download.
    dialog->answer.reset();
    // Earlier saves have already added downloads, so the count is compared with its value just
    // before the cancelled dialog.
    const int downloads = int(cloud->downloads.size());
    actions->saveCloudBackupLocally(project, project.backups.at(2));
    EXPECT_EQ(dialog->requests.last().suggestedName, u"Hiša Novak - Različica 1.korvane"_s);
    EXPECT_EQ(cloud->downloads.size(), downloads);
    EXPECT_FALSE(markers->actingId());
}

TEST_F(PageHomeCloudActionsTest, ArchivingRefreshesAndSaysWhatHappened)
{
    makePage();
    const ViewerCloudProject project = threeRevisions();
    library->fields.actionError = u"stara napaka"_s;

    // Archiving shares the acting mark with saving, which is why the save started below is ignored
    // until the cloud has answered.
    actions->setCloudProjectArchived(project, true);
    EXPECT_EQ(markers->actingId(), u"hisa"_s);
    EXPECT_EQ(library->fields.actionError, std::nullopt);
    actions->saveCloudProjectLocally(project); // another card action waits its turn: ignored
    EXPECT_TRUE(dialog->requests.isEmpty());
    cloud->archives.last().resolve();
    ASSERT_TRUE(testing::runUntil([&] { return !markers->actingId(); }));
    // One refresh, and not a background one: the flag recorded is false.
    EXPECT_EQ(library->refreshes, QList<bool>({ false }));
    EXPECT_EQ(page->status().text(), u"Projekt Hiša Novak je arhiviran."_s);

    actions->setCloudProjectArchived(project, false);
    cloud->archives.last().resolve();
    ASSERT_TRUE(testing::runUntil([&] { return !markers->actingId(); }));
    EXPECT_EQ(page->status().text(), u"Projekt Hiša Novak je obnovljen iz arhiva."_s);

    actions->setCloudProjectArchived(project, true);
    cloud->archives.last().fail(ViewerCloudHeadConflictException());
    ASSERT_TRUE(testing::runUntil([&] { return !markers->actingId(); }));
    EXPECT_TRUE(page->status().isError());
    EXPECT_EQ(library->fields.actionError, page->status().text());
    // The two refreshes come from the archiving and the restoring that succeeded above.
    EXPECT_EQ(library->refreshes.size(), 2) << "a refused change refreshes nothing";

    // Without an account the change is refused before the cloud is asked, so the number of archive
    // calls stays at three.
    page->setAccount(std::nullopt);
    actions->setCloudProjectArchived(project, true);
    EXPECT_EQ(page->status().text(),
        u"Urejanje je na voljo samo s prijavljenim računom lastnika projekta."_s);
    EXPECT_EQ(cloud->archives.size(), 3);
}

TEST_F(PageHomeCloudActionsTest, ANewProjectIsPublishedConfirmedAndOpened)
{
    makePage();
    draft = CloudProjectDraft{ u"Novak kopalnica"_s, u"Ana Novak"_s, u""_s, { u"Prostor 1"_s } };
    // Stands for the server listing the new project. It runs after the write, so the written
    // artifact is there, and it gives the listed revision the same digest. Without such a listing
    // the action ends with the text that the library has not confirmed the project yet.
    library->onRefresh = [this](CloudLibraryFields &fields) {
        ViewerCloudProject listed = cloudProject(u"novi"_s, u"Novak kopalnica"_s);
        listed.latestBackup.sha256 = cloud->written->sha256;
        listed.backups = { listed.latestBackup };
        fields.projects = { listed };
    };
    // Form, write, publish and refresh all answer at once here, so the whole chain runs inside
    // this call and stops at the download, which stays pending. That is why no waiting is needed
    // before the checks.
    actions->createCloudProject();
    // The listed revision has no id, so the last entry ends right after the space.
    EXPECT_EQ(cloud->calls,
        QStringList({ u"write Novak kopalnica Prostor 1"_s, u"publish novi"_s, u"download "_s }));
    EXPECT_EQ(library->refreshes, QList<bool>({ false }));
    EXPECT_FALSE(page->status().isBusy());
    // By now the creation is over and the ordinary opening has taken its place: the opening mark
    // is set and the acting mark is not.
    EXPECT_EQ(markers->openingId(), u"novi"_s);
    EXPECT_EQ(page->status().text(), u"Varno pripravljam projekt novak kopalnica…"_s);
    EXPECT_FALSE(QFileInfo::exists(cloud->written->file)) << "the first package is disposed";
    EXPECT_FALSE(markers->actingId());
}

TEST_F(PageHomeCloudActionsTest, TheNewProjectsFailureTable)
{
    makePage();
    draft = CloudProjectDraft{ u"Novak"_s, {}, {}, { u"Prostor 1"_s } };
    const QString prefix = u"Cloud projekta ni bilo mogoče ustvariti: "_s;
    // Names a project other than the "novi" that was written, so the answer cannot belong to the
    // new project.
    ViewerCloudBackup foreign;
    foreign.projectId = u"drug"_s;
    // The refreshes column holds the expected background flags. A head conflict refreshes in the
    // background, a published project refreshes in the foreground to be confirmed, and the rows
    // that fail before that point or get a foreign identity refresh nothing.
    const struct
    {
        const char *name;
        std::function<void()> arrange;
        QString status;
        QList<bool> refreshes;
    } rows[] = {
        { "no cloud", [this] { cloud->available = false; },
            u"Ustvarjanje Cloud projektov v tej namestitvi ni na voljo."_s, {} },
        { "listed from the cache", [this] { library->fields.fromCache = true; },
            u"Za nov Cloud projekt potrebuješ povezavo s strežnikom."_s, {} },
        { "head conflict",
            [this] {
                cloud->publishFailure = std::make_exception_ptr(ViewerCloudHeadConflictException());
            },
            viewerErrorMessage(std::make_exception_ptr(ViewerCloudHeadConflictException()))
                + u" Osveži knjižnico in ponovno poskusi."_s,
            { true } },
        { "package not written",
            [this] {
                cloud->writeFailure = std::make_exception_ptr(
                    FormatException(u"Novi Cloud projekt nima veljavne identitete."_s));
            },
            prefix + u"Novi Cloud projekt nima veljavne identitete."_s, {} },
        { "another identity", [this, foreign] { cloud->publishedOverride = foreign; },
            prefix + u"Cloud ni vrnil objavljene identitete novega projekta."_s, {} },
        { "not listed after the refresh", [] {},
            prefix + u"Novi projekt je objavljen, vendar ga knjižnica še ni potrdila."_s,
            { false } },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share one page and its fakes, so what an earlier row arranged is undone first.
        // No refresh handler is set in this test, which is why the last row finds its project
        // published but not listed.
        cloud->available = true;
        cloud->writeFailure = nullptr;
        cloud->publishFailure = nullptr;
        cloud->publishedOverride.reset();
        library->fields.fromCache = false;
        library->refreshes.clear();
        asked = 0;
        row.arrange();
        actions->createCloudProject();
        EXPECT_EQ(page->status().text(), row.status);
        EXPECT_TRUE(page->status().isError());
        EXPECT_FALSE(page->status().isBusy());
        EXPECT_FALSE(markers->actingId());
        EXPECT_EQ(library->refreshes, row.refreshes);
        // The first two rows are refused before the form is shown; their texts are told apart by
        // how they begin. In the other rows the user has been asked once.
        EXPECT_EQ(asked,
            row.status.startsWith(u"Ustvarjanje"_s) || row.status.startsWith(u"Za nov"_s) ? 0 : 1);
        // Empty until the first successful write, in the head conflict row. From then on the
        // package must be gone after each row, whether publishing failed or the library did not
        // list the project.
        if (cloud->written) {
            EXPECT_FALSE(QFileInfo::exists(cloud->written->file));
        }
    }

    // Cancelled: nothing written.
    draft.reset();
    cloud->calls.clear();
    actions->createCloudProject();
    EXPECT_TRUE(cloud->calls.isEmpty());
}

TEST(CreateCloudProjectDialog, TheValidatorsTable)
{
    // A hundred different names, exactly at the limit. The row that adds "Soba 101" is the first
    // count to be refused.
    const QString hundred = [] {
        QStringList names;
        for (int i = 1; i <= 100; ++i) {
            names.append(u"Soba "_s + QString::number(i));
        }
        return names.join(u'\n');
    }();
    // Lengths are measured after trimming: 80 letters with two spaces on either side pass, 81
    // letters do not. Rooms are compared without regard to case or outer spaces, so "Kopalnica"
    // and "  kopalnICA  " count as the same.
    const struct
    {
        QString name;
        QString rooms;
        std::optional<QString> nameError;
        std::optional<QString> roomsError;
    } rows[] = {
        { u"Hiša"_s, u"Prostor 1"_s, std::nullopt, std::nullopt },
        { u"   "_s, u"Prostor 1"_s, u"Vnesi ime projekta."_s, std::nullopt },
        { QString(81, u'a'), u"Prostor 1"_s, u"Največ 80 znakov."_s, std::nullopt },
        { u"  "_s + QString(80, u'a') + u"  "_s, u"Prostor 1"_s, std::nullopt, std::nullopt },
        { u"Hiša"_s, u"\r\n \n"_s, std::nullopt, u"Dodaj vsaj en prostor."_s },
        { u"Hiša"_s, hundred, std::nullopt, std::nullopt },
        { u"Hiša"_s, hundred + u"\nSoba 101"_s, std::nullopt, u"Največ 100 prostorov."_s },
        { u"Hiša"_s, QString(81, u'b'), std::nullopt,
            u"Ime posameznega prostora ima lahko največ 80 znakov."_s },
        { u"Hiša"_s, u"Kopalnica\n\n  kopalnICA  "_s, std::nullopt,
            u"Imena prostorov se ne smejo podvajati."_s },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.rooms.left(20).toStdString());
        EXPECT_EQ(validateCloudProjectName(row.name), row.nameError);
        EXPECT_EQ(validateCloudProjectSpaces(row.rooms), row.roomsError);
    }
    // A line may end in a line feed, a carriage return or both. Names are trimmed and blank lines
    // dropped, so these four lines give three rooms.
    EXPECT_EQ(cloudProjectSpaceNames(u"  Kuhinja \r\n\r\n Kopalnica\rHodnik  "_s),
        QStringList({ u"Kuhinja"_s, u"Kopalnica"_s, u"Hodnik"_s }));
}

class CreateCloudProjectDialogTest : public home_testing::HomeWidgetTest
{
};

TEST_F(CreateCloudProjectDialogTest, TheFormChecksOnSubmitMovesOnWithEnterAndDraws)
{
    // The whole form is run once in each theme, so both sets of pictures come from the same
    // states.
    for (const Brightness brightness : { Brightness::light, Brightness::dark }) {
        applyViewerTheme(*qApp, brightness);
        QWidget window;
        window.resize(900, 760);
        window.show();
        // The outer optional tells whether the dialog has answered at all; the inner one is empty
        // when it was cancelled.
        std::optional<std::optional<CloudProjectDraft>> result;
        ViewerModalDialog *dialog = openCreateCloudProjectDialog(
            &window, [&result](const std::optional<CloudProjectDraft> &draft) { result = draft; });
        // The lookup goes by object name and the cast then gives access to the form's fields. A
        // missing or different widget ends the test at the assertion instead of crashing below.
        auto *form = dynamic_cast<CreateCloudProjectForm *>(
            dialog->findChild<QWidget *>(u"viewer-create-cloud-project-form"_s));
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->roomsField()->toPlainText(), u"Prostor 1"_s);
        // The field itself stops typing at 80 characters, the same limit the name's validator
        // applies.
        EXPECT_EQ(form->nameField()->maxLength(), 80);
        EXPECT_EQ(form->clientField()->maxLength(), 120);
        EXPECT_EQ(form->addressField()->maxLength(), 240);
        // Lets pending layout and paint events run, so that the picture shows the finished form.
        QApplication::processEvents();
        const QString theme = brightness == Brightness::dark ? u"dark"_s : u"light"_s;
        testing::saveGallery(*dialog, u"create-cloud-project-"_s + theme, u"home"_s);

        // Nothing is checked before the button; then both messages show.
        form->nameField()->setText(u"   "_s);
        // The two names differ just in case, so they count as duplicates. Together with the blank
        // name, both messages must appear from a single press.
        form->roomsField()->setPlainText(u"Kuhinja\nkuhinja"_s);
        EXPECT_TRUE(form->nameError().isEmpty());
        form->createButton()->click();
        EXPECT_EQ(form->nameError(), u"Vnesi ime projekta."_s);
        EXPECT_EQ(form->roomsError(), u"Imena prostorov se ne smejo podvajati."_s);
        // A failed check keeps the dialog unanswered, so the user can correct the fields and press
        // again.
        EXPECT_FALSE(result.has_value());
        QApplication::processEvents();
        testing::saveGallery(*dialog, u"create-cloud-project-errors-"_s + theme, u"home"_s);

        // Enter in a line moves to the next field.
        form->nameField()->setFocus();
        // The signal is emitted directly, which tests the move between fields without depending on
        // key delivery.
        Q_EMIT form->nameField()->returnPressed();
        EXPECT_TRUE(form->clientField()->hasFocus());
        Q_EMIT form->clientField()->returnPressed();
        // The second step of the chain: Enter in the client's line leads to the address, and Enter
        // there leads to the rooms.
        Q_EMIT form->addressField()->returnPressed();
        EXPECT_TRUE(form->roomsField()->hasFocus());

        // Outer spaces are typed on purpose here and in the fields below; the draft must arrive
        // trimmed and without the blank room line.
        form->nameField()->setText(u" Novak kopalnica "_s);
        form->clientField()->setText(u" Ana Novak "_s);
        form->roomsField()->setPlainText(u"Kopalnica\n\n Hodnik "_s);
        form->createButton()->click();
        // The answer may come after the click has returned, so the event loop runs until the
        // callback has stored it.
        ASSERT_TRUE(testing::runUntil([&] { return result.has_value(); }));
        // The address was never filled in, so it arrives as an empty string.
        EXPECT_EQ(*result,
            CloudProjectDraft({ u"Novak kopalnica"_s, u"Ana Novak"_s, QString(),
                { u"Kopalnica"_s, u"Hodnik"_s } }));
    }
    // The theme is set on the whole application and would otherwise stay dark for tests that run
    // later in the same process.
    applyViewerTheme(*qApp, Brightness::light);
}

} // namespace
} // namespace korvane::page_home_cloud_actions_test
