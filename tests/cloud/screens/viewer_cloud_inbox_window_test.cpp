// The cloud inbox in the main window: the inbox's order of photos, the inbox view in place of
// the home screen, the source menu's actions through the page and the cloud, and the packages
// the inbox opens, which leave no extraction folder behind.
#include "base/background_work.h"
#include "cloud/screens/fake_cloud_screen_service.h"
#include "cloud/screens/viewer_cloud_inbox_moves.h"
#include "cloud/screens/viewer_cloud_inbox_sources.h"
#include "cloud/screens/viewer_cloud_inbox_view.h"
#include "cloud/screens/window/viewer_cloud_inbox_page.h"
#include "cloud/screens/window/viewer_cloud_inbox_window.h"
#include "look/viewer_modal_dialog.h"
#include "model/korvane_viewer_package_reader.h"
#include "shell/error_message.h"
#include "shell/page/page_cloud_opening.h"
#include "shell/page/page_hooks.h"
#include "shell/page/viewer_message_bar.h"
#include "shell/tabs/page_file_opener.h"
#include "shell/tabs/page_open_tabs.h"
#include "support/gallery.h"
#include "workspace/layout/main_window_fixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace korvane::viewer_cloud_inbox_window_test {
namespace {

using namespace korvane::testing;

const QString kOwner = QStringLiteral("user-1"); // the main window fixture's account
const QString kInboxProject = QStringLiteral("project-1"); // the package fixture's project
// This one id ties three places together: the folder written into the package, the archived list
// the fake cloud returns, and the name of the restore button. A change has to reach all of them,
// which is why they share the constant.
const QString kArchivedFolder = QStringLiteral("folder-archived");

// A photo reduced to the fields that decide its place in the inbox. The minute is added to a fixed
// base, so minute 5 gives 1'700'000'300'000 ms, and two photos with the same minute tie exactly.
// Passing revision 0 makes a photo that counts as not saved.
ViewerCapture inboxPhoto(
    const QString &projectId, const QString &id, qint64 minute, qint64 revision = 1)
{
    ViewerCapture capture;
    capture.capture.id = id;
    capture.capture.projectId = projectId;
    capture.capture.document.revision = revision;
    capture.capture.createdAt = Instant::fromMilliseconds(1'700'000'000'000 + minute * 60000);
    return capture;
}

// Builds a source in memory, without a package file. The archived ids go only into the exclusion
// set while their photos stay in the package, so a photo missing from the result was dropped by
// the inbox's own filter.
ViewerCloudInboxSource inboxSource(
    const QString &projectId, QList<ViewerCapture> captures, QSet<QString> archived = {})
{
    auto package = std::make_shared<ViewerProjectPackage>();
    package->captures = std::move(captures);
    ViewerCloudInboxSource source;
    source.project.projectId = projectId;
    source.project.projectName = QStringLiteral("Neurejeno");
    source.package = package;
    source.archive.excludedCaptureIds = std::move(archived);
    return source;
}

// Keys have the form project id, slash, photo id, so photos with the same id in two projects stay
// distinguishable when an order is compared.
QStringList keysOf(const QList<ViewerCapture> &captures)
{
    QStringList keys;
    for (const ViewerCapture &capture : captures) {
        keys.append(viewerCloudInboxCaptureKey(capture));
    }
    return keys;
}

// The screen classes carry no meta-object of their own, so `findChild<T>` would take any widget.
template <typename T>
T *findWidget(const QObject *root)
{
    // The search is recursive but does not consider the root itself. The first widget that passes
    // the cast is returned, so with several of one type the order of the object tree decides.
    for (QWidget *child : root->findChildren<QWidget *>()) {
        if (auto *found = dynamic_cast<T *>(child)) {
            return found;
        }
    }
    return nullptr;
}

// Searches by object name. For a class without a meta-object of its own the name is what singles
// the widget out, so a key has to be unique below the root.
template <typename T>
T *findKeyed(const QObject *root, const QString &key)
{
    return root->findChild<T *>(key);
}

// A package named "Neurejeno" of `count` saved phone photos, marked as the inbox or not, with
// a folder below the root that the cloud may list as archived.
QString writeInboxPackage(const QTemporaryDir &dir, const QString &name, bool inbox, int count,
    const QString &projectId = kInboxProject)
{
    // The sample comes with its own project id. It is replaced in the project and in each folder,
    // space and photo, so that a package written for another project, such as phone-2, refers to
    // itself consistently.
    PackageFixture fixture = PackageFixture::sample(count);
    fixture.project.id = projectId;
    fixture.project.name = QStringLiteral("Neurejeno");
    for (KorvaneFolder &folder : fixture.folders) {
        folder.projectId = projectId;
    }
    for (KorvaneSpace &space : fixture.spaces) {
        space.projectId = projectId;
    }
    for (FixtureCapture &capture : fixture.captures) {
        capture.capture.projectId = projectId;
    }
    fixture.project.isInbox = inbox;
    // Copied from the first folder so the remaining fields keep the sample's values, then turned
    // into a child of it. No photo is put into it here, so listing it as archived takes none of
    // the photos out through this function.
    KorvaneFolder archived = fixture.folders.first();
    archived.id = kArchivedFolder;
    archived.name = QStringLiteral("Klet");
    archived.isProjectRoot = false;
    archived.parentFolderId = fixture.folders.first().id;
    fixture.folders.append(archived);
    for (int i = 0; i < count; ++i) {
        FixtureCapture &capture = fixture.captures[i];
        capture.photo = photoJpeg(i + 3);
        capture.capture.imageWidth = 640;
        capture.capture.imageHeight = 480;
        // A photo at revision 0 would be left out of the inbox, and the tests that expect three
        // photos would never see them.
        capture.capture.document.revision = 1;
        // One minute apart, so the order is certain: with three photos capture-0 is at
        // 1'735'689'600'000 and capture-2 at 1'735'689'720'000, which makes capture-2 the newest
        // and the first in the inbox.
        capture.capture.createdAt = Instant::fromMilliseconds(1'735'689'600'000 + i * 60'000);
    }
    return fixture.writeTo(dir.filePath(name));
}

// Describes a package file that already exists as a cloud revision. The file has to be written
// first, because its hash and length are read from disk here.
ViewerCloudBackup revisionOf(
    const QString &projectId, const QString &id, const QString &file, qint64 minute)
{
    QFile package(file);
    package.open(QIODevice::ReadOnly);
    ViewerCloudBackup revision;
    revision.id = id;
    revision.userId = kOwner;
    revision.projectId = projectId;
    revision.projectName = QStringLiteral("Neurejeno");
    // The hash is of the real bytes, not a made-up value: tests compare it with the hash of the
    // package the page opened, and the fake home uses it to recognise the inbox's revision.
    revision.sha256 = QString::fromLatin1(
        QCryptographicHash::hash(package.readAll(), QCryptographicHash::Sha256).toHex());
    // The key equals the hash, so the folder archive's snapshot and the expected restore call can
    // both be built from the hash alone.
    revision.revisionKey = revision.sha256;
    revision.byteLength = package.size();
    revision.storagePath =
        kOwner + u'/' + projectId + u'/' + revision.sha256 + QStringLiteral(".korvane");
    revision.createdAt = Instant::fromMilliseconds(1'735'689'600'000 + minute * 60'000);
    return revision;
}

// The project has a single revision, which is both the latest and the whole history. Its id is the
// project id with a suffix, such as project-1-latest, and its time is 90 minutes after the first
// photo's.
ViewerCloudProject cloudProjectOf(const QString &projectId, const QString &file)
{
    ViewerCloudProject project;
    project.projectId = projectId;
    project.projectName = QStringLiteral("Neurejeno");
    project.latestBackup = revisionOf(projectId, projectId + QStringLiteral("-latest"), file, 90);
    project.backups = { project.latestBackup };
    return project;
}

// Counts only folders directly below the given one whose names begin with the package reader's
// prefix. Other temporary folders do not disturb the count.
int extractionFolders(const QTemporaryDir &temp)
{
    return int(
        QDir(temp.path())
            .entryList({ KorvaneViewerPackageReader::extractionFolderPrefix() + u'*' }, QDir::Dirs)
            .size());
}

// Moves the inbox is given: offered while `allowed`, recording what it is asked.
struct FakeInboxMoves : ViewerCloudInboxMoves
{
    bool allowed = true;
    bool unconfirmed = false;
    ViewerCloudInboxSources *sources = nullptr; // what the window handed over
    QList<std::pair<QString, QStringList>> moves; // source project id, photo ids
    int rechecks = 0;

    // Either flag alone withdraws the offer. Tests set the unconfirmed flag without touching the
    // other one, as a move of unknown outcome has to block further moves by itself.
    bool canMove() const override { return allowed && !unconfirmed; }
    bool running() const override { return false; }
    // Only records the request. The sources stay as they were, so the inbox still shows the photos
    // afterwards and a test can ask for a second move.
    void moveInboxCaptures(
        const ViewerCloudInboxSource &source, const QStringList &captureIds) override
    {
        moves.append({ source.project.projectId, captureIds });
    }
    bool hasUnconfirmedMove() const override { return unconfirmed; }
    void recheckUnconfirmedMove() override { ++rechecks; }
};

// The page's home library as far as the inbox uses it: a revision opens from the package file
// the test names for it (as the page's opening finds the inbox's download in the package
// cache), none: nothing opens; the history only records its project.
struct InboxHome : PageHomeHooks, PageCloudOpening
{
    // The page and the list of calls are held by reference and have to outlive this object; the
    // lookup function is owned.
    InboxHome(KorvaneViewerPage &page, QStringList &calls,
        std::function<QString(const ViewerCloudBackup &)> fileOf)
        : page(page)
        , calls(calls)
        , fileOf(std::move(fileOf))
    {
    }

    QFuture<void> openCloudBackup(
        const ViewerCloudProject &project, const ViewerCloudBackup &revision) override
    {
        // Recorded before the file is looked up, so a test can tell a request that opened nothing
        // from one that was never made.
        calls.append(QStringLiteral("open ") + revision.id);
        const QString file = fileOf(revision);
        // An empty name stands for a revision that does not open. The finished future lets the
        // caller carry on without an error, which is the case where the inbox has to stay.
        if (file.isEmpty()) {
            return QtFuture::makeReadyFuture();
        }
        // The owner and project ids travel with the file, because the tests recognise the inbox
        // project's tab by its cloud project id and not by its file name.
        return page.openTabs().opener().openPath(file,
            { .cloudOwnerId = revision.userId,
                .cloudProjectId = project.projectId,
                .recentOrigin = ViewerRecentFileOrigin::korvaneCloud });
    }
    bool showCloudHistory(const ViewerCloudProject &project) override
    {
        calls.append(QStringLiteral("history ") + project.projectId);
        return true;
    }

    KorvaneViewerPage &page;
    QStringList &calls;
    std::function<QString(const ViewerCloudBackup &)> fileOf;
};

// The page's side of the inbox as a test sets it: whether the page still counts a source's
// project, whether it has a team service; what it was asked to show goes to `asked`.
struct FakeInboxPage : ViewerCloudInboxPage
{
    FakeInboxPage(KorvaneViewerPage &page, ViewerCloudInboxSources &sources, QStringList &asked)
        : ViewerCloudInboxPage(page, sources)
        , asked(asked)
    {
    }

    // The flag can only turn the answer to no. While it is true the real page's check still
    // decides, so the ordinary tests run through that check.
    bool isCurrentInboxProject(const ViewerCloudProject &project) const override
    {
        return current && ViewerCloudInboxPage::isCurrentInboxProject(project);
    }
    bool hasTeamService() const override { return true; }
    void showTeams(const ViewerCloudProject &project) override
    {
        asked.append(QStringLiteral("teams ") + project.projectId);
    }
    bool showArchivedFolderCapture(
        const ViewerCloudInboxSource &source, const ViewerCapture &capture) override
    {
        asked.append(
            QStringLiteral("archived ") + source.project.projectId + u'/' + capture.capture.id);
        return true;
    }

    // A reference to the fixture's list, the same one the fake home writes to. Calls to either
    // side therefore appear in one sequence, and an empty list means that neither was asked.
    QStringList &asked;
    bool current = true; // false: a newer revision is listed than the inbox holds
};

// The main window with the inbox over a fake cloud, the system's temporary folder moved to a
// folder of the test's own so its extraction folders can be counted. The cloud lists the inbox
// project and a second project named like it whose package is not marked as the inbox.
class InboxWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Read before it is overwritten. The result is null when the variable was not set, which
        // differs from set but empty, and the teardown relies on that difference.
        m_previousTemp = qgetenv("TMPDIR");
        // Has to come before the window is made, since on Unix Qt takes the temporary folder from
        // this variable and packages are extracted while the window runs.
        qputenv("TMPDIR", temp.path().toLocal8Bit());
        // Package files go into a directory separate from the temporary one, and are written
        // before the cloud project below, which hashes them.
        inboxFile = writeInboxPackage(files, QStringLiteral("inbox.korvane"), true, 3);
        // Same project name but a different id, no inbox mark and one photo. If the inbox took it
        // for a source, it would show four photos instead of three.
        plainFile = writeInboxPackage(
            files, QStringLiteral("plain.korvane"), false, 1, QStringLiteral("phone-2"));
        inboxProject = cloudProjectOf(kInboxProject, inboxFile);
        window.make(
            QSize(1280, 800),
            [this](KorvaneWorkspaceSeams &seams) {
                ViewerCloudInboxOptions options;
                options.cloud = [this](KorvaneViewerPage &) {
                    auto cloud = std::make_unique<FakeCloudScreenService>();
                    cloud->current = ViewerCloudAccount{ kOwner, QStringLiteral("ana@example.si") };
                    // The window takes ownership through the returned pointer; the fixture keeps
                    // only a plain pointer for answering calls, to be used no longer than the
                    // window lives.
                    fake = cloud.get();
                    return cloud;
                };
                options.moves = [this](KorvaneViewerPage &, KorvaneWorkspaceController &,
                                    ViewerCloudInboxSources &sources) {
                    // The sources are made inside the window, so this is the test's way to reach
                    // them. The pointer stays null until the window calls this function, which is
                    // why the loading helper checks it first.
                    moves->sources = &sources;
                    return moves;
                };
                options.page = [this](KorvaneViewerPage &page, ViewerCloudInboxSources &sources) {
                    auto side = std::make_unique<FakeInboxPage>(page, sources, homeCalls);
                    pageSide = side.get();
                    return side;
                };
                useViewerCloudInbox(seams, std::move(options));
            },
            [this](PageServices &services) {
                services.home = [this](KorvaneViewerPage &page) {
                    return std::make_unique<InboxHome>(
                        page, homeCalls, [this](const ViewerCloudBackup &revision) {
                            // Evaluated at each request, so a test may clear the flag after setup.
                            // A revision other than the inbox project's latest gives an empty name
                            // and opens nothing.
                            return opens && revision.sha256 == inboxProject.latestBackup.sha256
                                ? inboxFile
                                : QString();
                        });
                };
            });
    }

    void TearDown() override
    {
        // The window is closed before the variable is put back, so that work still running in the
        // background finishes while the test's own temporary folder is in force.
        closeWindow();
        // Null means the variable was unset before the test; writing an empty value back would
        // leave the process in a different state than it was found.
        if (m_previousTemp.isNull()) {
            qunsetenv("TMPDIR");
        } else {
            qputenv("TMPDIR", m_previousTemp);
        }
    }

    void closeWindow()
    {
        // The order matters: destroying the page hands its packages over for disposal, the wait
        // lets the workers finish, and the events they posted are handled last. A second call is
        // harmless, so a test may close the window itself before the teardown does.
        window.page.reset();
        korvane::backgroundPool()->waitForDone();
        QApplication::processEvents();
    }

    // The cloud answers the inbox's first load: the library, then both packages.
    void loadSources(bool fromCache = false)
    {
        // Assertions in these helpers return only from the helper, not from the test that called
        // it. Tests therefore check what they need next, such as the inbox view, for themselves.
        ASSERT_TRUE(runUntil([&] { return fake->libraryLoads.count() > 0; }));
        ViewerCloudLibrary library;
        library.fromCache = fromCache;
        library.projects = { inboxProject, cloudProjectOf(QStringLiteral("phone-2"), plainFile) };
        // The folder is archived in the cloud's listing although the package itself carries no
        // such mark.
        library.archivedFolderIdsByProject.insert(kInboxProject, { kArchivedFolder });
        fake->libraryLoads.last().resolve(library);
        // One source after another, in the library's order.
        ASSERT_TRUE(runUntil([&] { return fake->downloads.count() == 1; }));
        // The second download is requested only after the first is answered, so the two calls have
        // to be resolved in turn and cannot be prepared together.
        fake->downloads.calls.at(0).resolve(inboxFile);
        ASSERT_TRUE(runUntil([&] { return fake->downloads.count() == 2; }));
        fake->downloads.calls.at(1).resolve(plainFile);
        ASSERT_TRUE(runUntil(
            [&] { return moves->sources && moves->sources->state().captures.size() == 3; }));
    }

    // What the home screen's inbox card does.
    ViewerCloudInboxView *openInbox()
    {
        // The flag alone does not build the view; the layout has to be rebuilt before the inbox
        // can be found in the screen. The result is null if there is no inbox or it does not
        // become visible in time.
        window.layout().setCloudInboxOpen(true);
        window.layout().rebuild();
        auto *inbox = findWidget<ViewerCloudInboxView>(window.screen());
        return inbox && runUntil([&] { return inbox->isVisible(); }) ? inbox : nullptr;
    }

    // Chooses an action of the first source in the inbox's source menu.
    void chooseSourceAction(ViewerCloudInboxView &inbox, ViewerCloudInboxSourceAction action)
    {
        inbox.openSource(0);
        ASSERT_NE(inbox.sourceDialog(), nullptr);
        // The button's name ends in the numeric value of the action, so the lookup does not depend
        // on the translated label.
        auto *choice = findKeyed<QPushButton>(inbox.sourceDialog(),
            QStringLiteral("viewer-cloud-inbox-source-action-%1").arg(int(action)));
        ASSERT_NE(choice, nullptr) << "the source menu offers the action";
        choice->click();
    }

    // Opens the source's folder archive from the inbox and restores its archived folder; the
    // cloud answers the restore with `failure`, else with the snapshot without the folder.
    void restoreArchivedFolder(const std::optional<Failure> &failure)
    {
        loadSources();
        ViewerCloudInboxView *inbox = openInbox();
        ASSERT_NE(inbox, nullptr);
        chooseSourceAction(*inbox, ViewerCloudInboxSourceAction::folderArchive);
        ASSERT_TRUE(runUntil([&] { return fake->archiveLoads.size() == 1; }))
            << "the source opens first";
        EXPECT_TRUE(showsInboxProjectTab());
        ViewerFolderArchiveSnapshot snapshot;
        snapshot.available = true;
        snapshot.ownerId = kOwner;
        snapshot.projectId = kInboxProject;
        // The snapshot names the same owner, project and revision as the opened tab. The restore
        // call checked below has to carry these values back.
        snapshot.revisionKey = inboxProject.latestBackup.sha256;
        snapshot.records = { ViewerFolderArchiveRecord{ kArchivedFolder } };
        fake->archiveSnapshots.last().resolve(snapshot);
        ViewerModalDialog *dialog = nullptr;
        ASSERT_TRUE(runUntil([&] {
            dialog = findKeyed<ViewerModalDialog>(
                window.page.get(), QStringLiteral("viewer-folder-archive-dialog"));
            return dialog != nullptr;
        }));
        saveGallery(*dialog, QStringLiteral("cloud-inbox-folder-archive"), QStringLiteral("cloud"));
        auto *restore = findKeyed<QToolButton>(
            dialog, QStringLiteral("viewer-restore-folder-") + kArchivedFolder);
        ASSERT_NE(restore, nullptr);
        restore->click();
        ASSERT_TRUE(runUntil([&] { return fake->folderChangeCalls.count() == 1; }));
        // The recorded call lists the action, the revision, the folder, the owner and the project,
        // in that order.
        EXPECT_EQ(fake->folderChanges.first(),
            QStringList({ QStringLiteral("restore"), inboxProject.latestBackup.sha256,
                kArchivedFolder, kOwner, kInboxProject }));
        // Taken after the click but before the cloud answers, so the wait at the end ends with the
        // message for the answer and not with one shown while the restore was pending.
        const QString before = window.page->status().text();
        if (failure) {
            fake->folderChangeCalls.last().fail(*failure);
        } else {
            // Success is the same snapshot with no archived folders left, not an empty answer.
            snapshot.records.clear();
            fake->folderChangeCalls.last().resolve(snapshot);
        }
        ASSERT_TRUE(runUntil([&] { return window.page->status().text() != before; }));
    }

    // All three have to hold: a package is shown, it belongs to the inbox project, and the inbox
    // is closed. A tab opened behind a still open inbox does not count.
    bool showsInboxProjectTab() const
    {
        const PageViewState &view = window.page->tabs().view();
        return view.package && view.cloudProjectId == kInboxProject
            && !window.layout().facts().inboxOpen;
    }

    QTemporaryDir temp;
    QTemporaryDir files;
    QString inboxFile;
    QString plainFile;
    ViewerCloudProject inboxProject;
    FakeCloudScreenService *fake = nullptr;
    std::shared_ptr<FakeInboxMoves> moves = std::make_shared<FakeInboxMoves>();
    QStringList homeCalls; // what the inbox asked of the page's home library
    bool opens = true; // the page opens the inbox project's latest revision
    FakeInboxPage *pageSide = nullptr;
    // Declared after the folders, the moves and the list of calls, so it is destroyed before them
    // and nothing in the window outlives what it refers to.
    MainWindowFixture window;

private:
    QByteArray m_previousTemp;
};

// The unsaved photo at minute 9 and the archived one at minute 8 would lead the list if they were
// not filtered out. What remains is minute 7, the tie at minute 5 with in-a before in-b, and
// minute 1.
TEST(ViewerCloudInboxSources, ActivePhotosOfEverySourceComeNewestFirstTiesByKey)
{
    const QList<ViewerCloudInboxSource> sources = {
        inboxSource(QStringLiteral("in-b"),
            { inboxPhoto(QStringLiteral("in-b"), QStringLiteral("old"), 1),
                inboxPhoto(QStringLiteral("in-b"), QStringLiteral("tie"), 5),
                inboxPhoto(QStringLiteral("in-b"), QStringLiteral("unsaved"), 9, 0),
                inboxPhoto(QStringLiteral("in-b"), QStringLiteral("archived"), 8) },
            { QStringLiteral("archived") }),
        inboxSource(QStringLiteral("in-a"),
            { inboxPhoto(QStringLiteral("in-a"), QStringLiteral("tie"), 5),
                inboxPhoto(QStringLiteral("in-a"), QStringLiteral("new"), 7) }),
    };
    EXPECT_EQ(keysOf(ViewerCloudInboxSources::activeCapturesOf(sources)),
        QStringList({ QStringLiteral("in-a/new"), QStringLiteral("in-a/tie"),
            QStringLiteral("in-b/tie"), QStringLiteral("in-b/old") }));
}

TEST_F(InboxWindowTest, TheInboxShowsThePhotosOfItsSourcesAndTheWayBackLeavesIt)
{
    loadSources();
    // Both projects are downloaded, because the inbox mark is in the package and the listing built
    // here does not carry it.
    EXPECT_EQ(fake->downloadedProjects, QStringList({ kInboxProject, QStringLiteral("phone-2") }));
    // Given back on the background pool: its folder goes a moment later.
    EXPECT_TRUE(runUntil([&] { return extractionFolders(temp) == 1; }))
        << "the package without the inbox mark was given back";

    ViewerCloudInboxView *inbox = openInbox();
    ASSERT_NE(inbox, nullptr);
    EXPECT_EQ(inbox->inputs().sources.size(), 1);
    EXPECT_EQ(keysOf(inbox->inputs().captures),
        QStringList({ kInboxProject + QStringLiteral("/capture-2"),
            kInboxProject + QStringLiteral("/capture-1"),
            kInboxProject + QStringLiteral("/capture-0") }));
    EXPECT_TRUE(inbox->sourceMenu()->isEnabled());
    // The tiles decode their photos on workers: let them land before the picture is taken.
    korvane::backgroundPool()->waitForDone();
    QApplication::processEvents();
    saveGallery(*window.page, QStringLiteral("main-window-cloud-inbox"), QStringLiteral("cloud"));

    QPushButton *back = nullptr;
    // The button is found by its visible text, so this test has to follow a change of that label.
    for (QPushButton *button : inbox->findChildren<QPushButton *>()) {
        if (button->text() == QStringLiteral("Projekti")) {
            back = button;
        }
    }
    ASSERT_NE(back, nullptr);
    back->click();
    EXPECT_FALSE(window.layout().facts().inboxOpen);
    EXPECT_TRUE(runUntil([&] { return !inbox->isVisible(); }));
}

TEST_F(InboxWindowTest, SignedOutAnOpenInboxIsLeft)
{
    loadSources();
    ASSERT_NE(openInbox(), nullptr);
    // The path is copied before signing out, since the source it comes from is given up with the
    // account.
    const QString extraction = findWidget<ViewerCloudInboxView>(window.screen())
                                   ->inputs()
                                   .sources.first()
                                   .package->extractionDirectory;
    fake->setAccount(std::nullopt);
    ASSERT_TRUE(runUntil([&] { return !window.layout().facts().inboxOpen; }));
    EXPECT_TRUE(runUntil([&] { return !QDir(extraction).exists(); }))
        << "signed out, the inbox's packages are given back";
    saveGallery(
        *window.page, QStringLiteral("main-window-home-signed-out"), QStringLiteral("cloud"));
}

TEST_F(InboxWindowTest, PackagesThatArriveAfterTheAccountChangedAreGivenBack)
{
    // The loading helper is not used here because the account has to change between the request
    // for a download and its answer.
    ASSERT_TRUE(runUntil([&] { return fake->libraryLoads.count() > 0; }));
    ViewerCloudLibrary library;
    library.projects = { inboxProject, cloudProjectOf(QStringLiteral("phone-2"), plainFile) };
    fake->libraryLoads.last().resolve(library);
    ASSERT_TRUE(runUntil([&] { return fake->downloads.count() == 1; }));
    fake->setAccount(std::nullopt);
    fake->downloads.last().resolve(inboxFile);
    ASSERT_TRUE(runUntil([&] {
        // The disposal runs on a worker, so each round of the wait lets the pool finish before the
        // folders are counted.
        korvane::backgroundPool()->waitForDone();
        return extractionFolders(temp) == 0;
    })) << "the package opened for the earlier account was disposed";
    EXPECT_TRUE(moves->sources->state().captures.isEmpty());
}

TEST_F(
    InboxWindowTest, OpeningTheSourceShowsItsLatestRevisionAndLeavesNoExtractionFolderAfterClosing)
{
    loadSources();
    ViewerCloudInboxView *inbox = openInbox();
    ASSERT_NE(inbox, nullptr);
    chooseSourceAction(*inbox, ViewerCloudInboxSourceAction::open);
    ASSERT_TRUE(runUntil([&] { return showsInboxProjectTab(); }));
    EXPECT_EQ(window.page->tabs().view().package->sha256, inboxProject.latestBackup.sha256);

    // Closed here rather than left to the teardown, so the folders can be counted while the
    // temporary directory still exists.
    closeWindow();
    EXPECT_TRUE(runUntil([&] { return extractionFolders(temp) == 0; }))
        << "neither the inbox nor the tab leaves its photos behind: "
        << QDir(temp.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).join(u' ').toStdString();
}

TEST_F(InboxWindowTest, APhotoOpensInItsSourceProject)
{
    loadSources();
    ViewerCloudInboxView *inbox = openInbox();
    ASSERT_NE(inbox, nullptr);
    // The middle one of three photos, so a page that merely chose its first or last photo would
    // not pass.
    const ViewerCapture photo = inbox->inputs().captures.at(1);
    inbox->inputs().onOpenCapture(photo);
    ASSERT_TRUE(runUntil([&] { return showsInboxProjectTab(); }));
    EXPECT_TRUE(runUntil([&] {
        const std::optional<ViewerCapture> &shown = window.page->tabs().view().selectedCapture;
        return shown && shown->capture.id == photo.capture.id;
    })) << "the photo is chosen in its project as in the project's grid";
}

TEST_F(InboxWindowTest, TheHistoryIsThePagesAndASourceThePageDoesNotOpenKeepsTheInbox)
{
    loadSources();
    ViewerCloudInboxView *inbox = openInbox();
    ASSERT_NE(inbox, nullptr);
    chooseSourceAction(*inbox, ViewerCloudInboxSourceAction::history);
    EXPECT_EQ(homeCalls, QStringList({ QStringLiteral("history ") + kInboxProject }));

    // From here the fake home records the request but finds no file. The wait below is for that
    // request, after which the inbox has to be still open and no package shown.
    opens = false;
    homeCalls.clear();
    inbox->inputs().onOpenCapture(inbox->inputs().captures.first());
    ASSERT_TRUE(runUntil([&] { return !homeCalls.isEmpty(); }));
    EXPECT_EQ(homeCalls, QStringList({ QStringLiteral("open ") + inboxProject.latestBackup.id }));
    QApplication::processEvents();
    EXPECT_TRUE(window.layout().facts().inboxOpen) << "nothing opened, the inbox stays";
    EXPECT_FALSE(window.page->tabs().view().package);
}

TEST_F(InboxWindowTest, AccessOpensTheTeamsDialogOfTheSourceAndAMovedOnSourceOpensNothing)
{
    loadSources();
    ViewerCloudInboxView *inbox = openInbox();
    ASSERT_NE(inbox, nullptr);
    EXPECT_TRUE(inbox->inputs().showAccess);
    chooseSourceAction(*inbox, ViewerCloudInboxSourceAction::access);
    EXPECT_EQ(homeCalls, QStringList({ QStringLiteral("teams ") + kInboxProject }));

    // The page lists a newer revision than the inbox holds: until the inbox is refreshed
    // nothing of that source opens, and the view no longer shows it.
    homeCalls.clear();
    // Copied first, because the view drops this source's photos once the page no longer counts it
    // as current.
    const ViewerCapture photo = inbox->inputs().captures.first();
    pageSide->current = false;
    inbox->inputs().onOpenCapture(photo);
    // The callback is called directly, as a click would call it from a view that has not been
    // refreshed yet.
    inbox->inputs().onSourceAction(
        inbox->inputs().sources.first(), ViewerCloudInboxSourceAction::open);
    QApplication::processEvents();
    EXPECT_TRUE(homeCalls.isEmpty());
    EXPECT_TRUE(window.layout().facts().inboxOpen);
    // The open view learns of the change only when its inputs are built again.
    window.layout().rebuild();
    EXPECT_TRUE(runUntil([&] { return inbox->inputs().captures.isEmpty(); }));
}

TEST_F(InboxWindowTest, APhotoOfAnArchivedFolderShowsReadOnlyWithoutOpeningItsProject)
{
    loadSources();
    ViewerCloudInboxView *inbox = openInbox();
    ASSERT_NE(inbox, nullptr);
    ViewerCapture archived = inbox->inputs().captures.first();
    // None of the package's photos is put in the archived folder, so a copy is moved there and
    // handed to the callback. The project id stays the same, which lets the inbox find the source.
    archived.capture.folderId = kArchivedFolder;
    inbox->inputs().onOpenArchivedCapture(archived);
    EXPECT_EQ(homeCalls,
        QStringList({ QStringLiteral("archived ") + kInboxProject + u'/' + archived.capture.id }));
    QApplication::processEvents();
    EXPECT_TRUE(window.layout().facts().inboxOpen);
    EXPECT_FALSE(window.page->tabs().view().package);
}

TEST_F(InboxWindowTest, TheFolderArchiveRestoresTheChosenFolderThroughTheCloud)
{
    restoreArchivedFolder(std::nullopt);
    EXPECT_EQ(window.page->status().text(),
        QStringLiteral("Mapa je obnovljena s podmapami, fotografijami in meritvami."));
    EXPECT_FALSE(window.page->status().isError());
}

TEST_F(InboxWindowTest, AFolderTheCloudDoesNotRestoreIsReportedWithTheReason)
{
    // The expected text is made from this same failure through the shared error message function,
    // so the test checks the prefix and the reason without fixing the reason's wording.
    const Failure refusal(QStringLiteral("Folder archive update was not confirmed."));
    restoreArchivedFolder(refusal);
    EXPECT_EQ(window.page->status().text(),
        QStringLiteral("Arhiva mape ni bilo mogoče spremeniti: ")
            + viewerErrorMessage(std::make_exception_ptr(refusal)));
    EXPECT_TRUE(window.page->status().isError());
}

TEST_F(InboxWindowTest, SignedInWithAFreshListingTheInboxMovesPhotosOfOneSource)
{
    loadSources();
    ViewerCloudInboxView *inbox = openInbox();
    ASSERT_NE(inbox, nullptr);
    EXPECT_TRUE(inbox->inputs().canMove);
    EXPECT_TRUE(inbox->grid()->inputs().canMove);
    // An empty function means there is nothing to recheck; the view gets a callback only while a
    // move is unconfirmed.
    EXPECT_FALSE(inbox->inputs().onRecheckMove);
    ASSERT_NE(moves->sources, nullptr);
    EXPECT_EQ(moves->sources->state().sources.size(), 1);

    const QString first = kInboxProject + QStringLiteral("/capture-0");
    const QString second = kInboxProject + QStringLiteral("/capture-2");
    // Given oldest first and as full keys. The moves receive the source's project id and bare
    // photo ids, newest first, so both the order and the form change on the way.
    inbox->inputs().onMoveCaptures({ first, second });
    ASSERT_EQ(moves->moves.size(), 1);
    EXPECT_EQ(moves->moves.front().first, kInboxProject);
    EXPECT_EQ(moves->moves.front().second,
        QStringList({ QStringLiteral("capture-2"), QStringLiteral("capture-0") }))
        << "newest first";
    EXPECT_EQ(window.page->messageBar()->message(), std::nullopt);

    // A photo the inbox no longer shows, or one of another source, only gets the message.
    inbox->inputs().onMoveCaptures({ first, QStringLiteral("phone-2/capture-0") });
    EXPECT_EQ(moves->moves.size(), 1);
    ASSERT_TRUE(window.page->messageBar()->message().has_value());
    EXPECT_EQ(window.page->messageBar()->message()->text,
        QStringLiteral("Za skupinski premik izberi fotografije iz enega izvornega projekta."));
    EXPECT_EQ(window.page->messageBar()->message()->duration, std::chrono::milliseconds(4000));
}

TEST_F(InboxWindowTest, NoMoveIsOfferedFromACachedListingNorWhileAMovesOutcomeIsUnknown)
{
    loadSources(true);
    ViewerCloudInboxView *inbox = openInbox();
    ASSERT_NE(inbox, nullptr);
    // The fake would allow a move here, so the refusal comes from the listing alone.
    EXPECT_FALSE(inbox->inputs().canMove) << "a listing from the cache";

    // Set before the refresh so that the next inputs are built with it. The new listing is not
    // marked as cached, which leaves the unconfirmed move as the reason for the refusal below.
    moves->unconfirmed = true;
    inbox->inputs().onRefresh();
    ASSERT_TRUE(runUntil([&] { return fake->libraryLoads.count() == 2; }));
    fake->libraryLoads.last().resolve(ViewerCloudLibrary{
        .projects = { inboxProject }, .archivedFolderIdsByProject = { { kInboxProject, {} } } });
    ASSERT_TRUE(
        runUntil([&] { return !inbox->inputs().loading && inbox->inputs().onRecheckMove; }));
    // Both downloads are from the first load. The new listing names the same revision by the same
    // hash, so the package already held is kept.
    EXPECT_EQ(fake->downloads.count(), 2) << "the source's head is the one already held";
    EXPECT_EQ(inbox->inputs().sources.size(), 1);
    EXPECT_FALSE(inbox->inputs().canMove);
    korvane::backgroundPool()->waitForDone();
    QApplication::processEvents();
    saveGallery(*window.page, QStringLiteral("main-window-cloud-inbox-unconfirmed-move"),
        QStringLiteral("cloud"));
    auto *recheck =
        findKeyed<QPushButton>(inbox, QStringLiteral("viewer-unorganized-recheck-move"));
    ASSERT_NE(recheck, nullptr);
    EXPECT_TRUE(recheck->isVisible());
    recheck->click();
    EXPECT_EQ(moves->rechecks, 1);
}

} // namespace
} // namespace korvane::viewer_cloud_inbox_window_test
