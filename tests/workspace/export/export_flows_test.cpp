/*
 * Tests the export flows from menu and dialogs to written files, with fakes in the place of the
 * user and the review service. A test sets up a FakeExportPage, starts an export and answers the
 * pending file dialog; the outcome is read from the page's status list, its busy flag and the
 * recorded results. The selection dialog answers at once with a preset value, while the file
 * dialog waits, so a test can change the page in between. The later part puts a
 * WorkspaceExportReviewSource over a fake gateway and compares exported pixels.
 */
#include "base/failure.h"
#include "base/service_failures.h"
#include "export/export_fixture.h"
#include "look/viewer_modal_dialog.h"
#include "review/review_failure.h"
#include "shell/error_message.h"
#include "support/event_waits.h"
#include "support/gallery.h"
#include "workspace/export/export_file_dialogs.h"
#include "workspace/export/project_export_dialog.h"
#include "workspace/export/viewer_export_menu.h"
#include "workspace/export/viewer_project_export_flow.h"
#include "workspace/export/viewer_quick_export.h"
#include "workspace/export/workspace_export_review_source.h"
#include "workspace/review_hooks/review_fixture.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPromise>
#include <QPushButton>
#include <QTemporaryDir>

using namespace korvane;
using namespace korvane::testing;

namespace {

// Holds each dialog's answer until the test gives it.
class ScriptedFileDialogs : public ExportFileDialogs
{
public:
    void chooseSavePath(const ExportSaveRequest &request, QWidget *, Chosen chosen) override
    {
        saveRequests.append(request);
        // One callback is held at a time: a further dialog would replace the one still unanswered.
        pending = std::move(chosen);
    }
    void chooseFolder(const QString &confirmText, QWidget *, Chosen chosen) override
    {
        folderTexts.append(confirmText);
        pending = std::move(chosen);
    }
    void answer(std::optional<QString> path)
    {
        ASSERT_TRUE(pending);
        // The callback is taken out before it runs, so a dialog it opens can store its own
        // callback without being overwritten or cleared. No path means that the user cancelled.
        std::exchange(pending, {})(path);
    }

    QList<ExportSaveRequest> saveRequests;
    QStringList folderTexts;
    Chosen pending;
};

class ScriptedProjectDialogs : public ProjectExportDialogs
{
public:
    void chooseSelection(const QList<ViewerCapture> &candidates, ViewerImageExportFormat,
        const std::optional<QString> &, const std::optional<QString> &folderName, QWidget *,
        Selected selected) override
    {
        shownCandidates = candidates;
        shownFolderName = folderName;
        ++selections;
        // Answers before chooseSelection() returns, so the flow reaches the folder dialog within
        // the call that started it. An unset answer stands for a dismissed dialog.
        selected(answer);
    }
    void showResult(
        const ViewerProjectExportResult &result, QWidget *, std::function<void()> closed) override
    {
        results.append(result);
        // Reports the dialog closed at once, so nothing is left waiting for a click.
        closed();
    }

    std::optional<ProjectExportSelection> answer;
    QList<ViewerCapture> shownCandidates;
    std::optional<QString> shownFolderName;
    int selections = 0;
    QList<ViewerProjectExportResult> results;
};

class FakeReview : public ExportReviewSource
{
public:
    bool rememberBinding() override { return bound; }
    // Stays pending until a test finishes the promise, which is how a gateway that gives no answer
    // is played.
    QFuture<bool> loadFresh() override { return silent.future(); }
    bool bound = false;
    QPromise<bool> silent;
};

class FakeExportPage : public ProjectExportPage, public QuickExportPage
{
public:
    bool isBusy() const override { return busy; }
    void setBusy(bool value) override { busy = value; }
    void setStatus(const QString &text, bool isError) override
    {
        statuses.append({ text, isError });
    }
    // The page stays active in these tests; a switched tab shows in package() giving another
    // pointer.
    bool isActive() const override { return true; }
    QWidget *dialogParent() const override { return nullptr; }
    std::shared_ptr<const ViewerProjectPackage> package() const override { return openPackage; }
    // Needs openPackage set. The quick export test leaves it null and sets quickSubject instead.
    QList<ViewerCapture> effectiveCaptures() const override { return openPackage->captures; }
    ViewerCapture effectiveCapture(const ViewerCapture &capture) const override { return capture; }
    QSet<QString> archivedCaptureIds() override { return archived; }
    std::optional<QString> selectedCaptureId() const override { return std::nullopt; }
    ViewerSettings settings() const override { return {}; }
    ExportReviewSource &review() override { return source ? *source : fakeReview; }
    std::optional<QuickExportSubject> subject() const override { return quickSubject; }
    QuickExportViewport viewport() const override { return {}; }

    QString lastStatus() const { return statuses.isEmpty() ? QString() : statuses.last().first; }

    bool busy = false;
    // Texts in the order shown, with true for an error.
    QList<std::pair<QString, bool>> statuses;
    std::shared_ptr<const ViewerProjectPackage> openPackage;
    QSet<QString> archived;
    FakeReview fakeReview;
    ExportReviewSource *source = nullptr; // the fake review unless given
    std::optional<QuickExportSubject> quickSubject;
};

class ExportFlowsTest : public ::testing::Test
{
protected:
    ExportFlowsTest()
    {
        // Folder g lies inside f. Photo a is in g, c is directly in f and b is in no folder, so a
        // choice of f covers a and c but not b.
        auto package = std::make_shared<ViewerProjectPackage>();
        package->project.name = QStringLiteral("H");
        package->folders = { KorvaneFolder{
                                 .id = QStringLiteral("f"), .name = QStringLiteral("Klet") },
            KorvaneFolder{ .id = QStringLiteral("g"),
                .name = QStringLiteral("Pod"),
                .parentFolderId = QStringLiteral("f") } };
        package->captures = { writeExportSource(
                                  m_sources.path(), QStringLiteral("a"), QStringLiteral("g")),
            writeExportSource(m_sources.path(), QStringLiteral("b")),
            writeExportSource(m_sources.path(), QStringLiteral("c"), QStringLiteral("f")) };
        m_page.openPackage = package;
    }

    QFuture<void> start(ViewerProjectExportFlow::Request request)
    {
        return m_flow.exportProject(request);
    }

    QStringList outputFiles() const
    {
        QStringList files;
        // Looks in the folders directly inside the chosen one, not at files lying in that folder
        // itself; Time with Reversed puts the oldest file first.
        for (const QString &folder :
            QDir(m_parent.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            files +=
                QDir(m_parent.filePath(folder)).entryList(QDir::Files, QDir::Time | QDir::Reversed);
        }
        return files;
    }

    QTemporaryDir m_sources;
    QTemporaryDir m_parent;
    FakeExportPage m_page;
    std::shared_ptr<ScriptedFileDialogs> m_files = std::make_shared<ScriptedFileDialogs>();
    std::shared_ptr<ScriptedProjectDialogs> m_dialogs = std::make_shared<ScriptedProjectDialogs>();
    QPromise<void> m_clock;
    // Declared last, because it is built from the members above and must be destroyed before them.
    // The function given here takes the place of a timer: it checks the limit and hands out a
    // future that ends when a test finishes m_clock.
    ViewerProjectExportFlow m_flow{ m_page, ViewerProjectExportService(), m_files, m_dialogs,
        [this](std::chrono::milliseconds limit) {
            EXPECT_EQ(limit, std::chrono::milliseconds(8000));
            m_clock.start();
            return m_clock.future();
        } };
};

} // namespace

TEST_F(ExportFlowsTest, AFolderWithOnlyArchivedPhotosOpensNoDialog)
{
    // This empties f with its subfolder; b is not archived but lies outside f.
    m_page.archived = { QStringLiteral("a"), QStringLiteral("c") };
    EXPECT_TRUE(waitFor(start({ .folderId = QStringLiteral("f") })));
    EXPECT_EQ(m_dialogs->selections, 0);
    ASSERT_EQ(m_page.statuses.size(), 1);
    EXPECT_EQ(m_page.statuses.first(),
        std::make_pair(QStringLiteral("Izbrana mapa nima fotografij ali meritev za izvoz."), true));
}

TEST_F(ExportFlowsTest, AFolderDialogNamesTheFolderAndItsTree)
{
    // The returned future is not needed: the dialog fake has run when start() returns.
    start({ .folderId = QStringLiteral("f") });
    EXPECT_EQ(m_dialogs->shownFolderName, QStringLiteral("Klet"));
    QStringList ids;
    for (const ViewerCapture &capture : m_dialogs->shownCandidates) {
        ids.append(capture.capture.id);
    }
    EXPECT_EQ(ids, (QStringList{ QStringLiteral("a"), QStringLiteral("c") }));
    EXPECT_TRUE(m_files->folderTexts.isEmpty()); // the dialog was dismissed
}

TEST_F(ExportFlowsTest, ExportsFollowThePackageOrderWithProgressAndResult)
{
    // The selection names c before a, but the files come out in package order, a first.
    m_dialogs->answer = ProjectExportSelection{ ViewerProjectExportMode::annotatedPngs,
        { QStringLiteral("c"), QStringLiteral("a") } };
    QFuture<void> done = start({});
    // Already asked for here, since the selection dialog answered inside start().
    EXPECT_EQ(m_files->folderTexts, QStringList{ QStringLiteral("Izberi mapo za izvoz") });
    m_files->answer(m_parent.path());
    ASSERT_TRUE(waitFor(done));
    ASSERT_EQ(m_dialogs->results.size(), 1);
    QStringList names;
    for (const QString &file : m_dialogs->results.first().files) {
        names.append(QFileInfo(file).fileName());
    }
    EXPECT_EQ(names,
        (QStringList{ QStringLiteral("H - Kuhinja - Stena a.png"),
            QStringLiteral("H - Kuhinja - Stena c.png") }));
    EXPECT_EQ(m_page.statuses.at(0).first, QStringLiteral("Pripravljam 2 fotografij za izvoz …"));
    EXPECT_EQ(m_page.statuses.at(1).first, QStringLiteral("Izvažam 1/2: Stena a…"));
    EXPECT_TRUE(m_page.lastStatus().startsWith(QStringLiteral("Izvožene datoteke: 2. Mapa: ")));
    EXPECT_FALSE(m_page.busy);
}

TEST_F(ExportFlowsTest, ASwitchedTabWhileTheFolderDialogIsOpenEndsSilently)
{
    // A request with a mode goes straight to the folder dialog; the selection dialog's unset
    // answer would have ended it.
    QFuture<void> done = start({ .mode = ViewerProjectExportMode::annotatedJpgs });
    // A copy with equal contents: the flow tells packages apart by pointer, and a different one
    // ends it without a status or a file.
    auto other = std::make_shared<ViewerProjectPackage>(*m_page.openPackage);
    m_page.openPackage = other;
    m_files->answer(m_parent.path());
    EXPECT_TRUE(waitFor(done));
    EXPECT_TRUE(m_page.statuses.isEmpty());
    EXPECT_TRUE(outputFiles().isEmpty());
    EXPECT_FALSE(m_page.busy);
}

TEST_F(ExportFlowsTest, ASilentReviewGatewayIsStoppedAfterEightSeconds)
{
    // A bound review makes the flow wait for loadFresh(), whose promise is started here but not
    // finished.
    m_page.fakeReview.bound = true;
    m_page.fakeReview.silent.start();
    QFuture<void> done = start({ .mode = ViewerProjectExportMode::annotatedPngs });
    m_files->answer(m_parent.path());
    settle();
    EXPECT_FALSE(done.isFinished());
    m_clock.finish(); // eight seconds have passed
    ASSERT_TRUE(waitFor(done));
    ASSERT_EQ(m_page.statuses.size(), 1);
    EXPECT_EQ(m_page.statuses.first().first,
        QStringLiteral("Pregleda za izvoz ni mogoče preveriti: ")
            + viewerErrorMessage(TimeoutFailure()));
    EXPECT_TRUE(m_page.statuses.first().second);
    // Not even an empty export folder is left behind.
    EXPECT_TRUE(QDir(m_parent.path()).isEmpty());
    m_page.fakeReview.silent.finish();
}

TEST(ExportDialogs, StartWithTheQuickFormatAndFollowTheSelection)
{
    QList<ViewerCapture> captures;
    for (const QString &id : { QStringLiteral("a"), QStringLiteral("b") }) {
        captures.append(ViewerCapture{ .capture = exportCapture(id, 10, 10) });
    }
    std::optional<ProjectExportSelection> chosen;
    ViewerModalDialog *dialog = createProjectExportDialog(captures, ViewerImageExportFormat::jpg,
        QStringLiteral("b"), std::nullopt, nullptr,
        [&](std::optional<ProjectExportSelection> selection) { chosen = selection; });
    auto *jpgChip = dialog->findChild<QAbstractButton *>(QStringLiteral("export-mode-jpgs"));
    ASSERT_TRUE(jpgChip);
    EXPECT_TRUE(jpgChip->isChecked());
    EXPECT_FALSE(
        dialog->findChild<QAbstractButton *>(QStringLiteral("export-mode-pngs"))->isChecked());
    auto *confirm = dialog->findChild<QPushButton *>(QStringLiteral("project-export-confirm"));
    EXPECT_TRUE(confirm->isEnabled());
    // An empty selection cannot be confirmed.
    dialog->findChild<QPushButton *>(QStringLiteral("project-export-clear-all"))->click();
    EXPECT_FALSE(confirm->isEnabled());
    dialog->findChild<QPushButton *>(QStringLiteral("project-export-select-all"))->click();
    EXPECT_TRUE(confirm->isEnabled());
    // After selecting both, this click unticks a and leaves b.
    dialog->findChild<QCheckBox *>(QStringLiteral("project-export-capture-a"))->click();
    dialog->findChild<QAbstractButton *>(QStringLiteral("export-mode-report"))->click();
    EXPECT_TRUE(dialog->findChild<QLabel *>(QStringLiteral("project-export-current")));
    confirm->click();
    settle();
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen,
        (ProjectExportSelection{
            ViewerProjectExportMode::projectReport, { QStringLiteral("b") } }));
}

TEST(ExportDialogs, ResultTitlesFollowTheMode)
{
    EXPECT_EQ(projectExportResultTitle(ViewerProjectExportMode::projectReport),
        QStringLiteral("Projektno poročilo je pripravljeno"));
    EXPECT_EQ(projectExportResultTitle(ViewerProjectExportMode::folderReports),
        QStringLiteral("Poročila map so pripravljena"));
    for (const auto mode : { ViewerProjectExportMode::annotatedPngs,
             ViewerProjectExportMode::annotatedJpgs, ViewerProjectExportMode::individualPdfs }) {
        EXPECT_EQ(projectExportResultTitle(mode), QStringLiteral("Izvoz je zaključen"));
    }
}

TEST(ExportMenu, EntriesAndChoices)
{
    QStringList values;
    for (const ViewerMenuEntry &entry : exportMenuEntries(true)) {
        values.append(entry.value.toString());
    }
    EXPECT_EQ(values,
        (QStringList{ QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("crop"),
            QStringLiteral("print"), QStringLiteral("pdf"), QString(),
            QStringLiteral("project") }));
    EXPECT_EQ(exportMenuEntries(false).size(), 5);
    QStringList calls;
    // printViewport is an empty function here, so the print choice must pass without calling it:
    // five choices leave four entries in calls. The crop choice exports the viewport in the format
    // that imageExportFormat gives, hence jpg+view.
    const ExportMenuActions actions{
        .exportCurrent =
            [&](const QString &format, bool viewport) {
                calls.append(format + (viewport ? QStringLiteral("+view") : QString()));
            },
        .imageExportFormat = [] { return QStringLiteral("jpg"); },
        .exportProject = [&] { calls.append(QStringLiteral("project")); },
        .printViewport = {}
    };
    for (const QString &value : { QStringLiteral("png"), QStringLiteral("crop"),
             QStringLiteral("print"), QStringLiteral("pdf"), QStringLiteral("project") }) {
        runExportMenuChoice(value, actions);
    }
    EXPECT_EQ(calls,
        (QStringList{ QStringLiteral("png"), QStringLiteral("jpg+view"), QStringLiteral("pdf"),
            QStringLiteral("project") }));
}

TEST(QuickExport, WritesTheChosenFileOrLeavesItAsItWas)
{
    QTemporaryDir folder;
    FakeExportPage page;
    auto dialogs = std::make_shared<ScriptedFileDialogs>();
    ViewerQuickExport quick(page, {}, dialogs);
    page.quickSubject =
        QuickExportSubject{ .visibleCapture = exportCapture(QStringLiteral("c"), 60, 40),
            .photoBytes = exportPhotoBytes(60, 40) };

    quick.exportCurrent(QStringLiteral("jpg"));
    ASSERT_EQ(dialogs->saveRequests.size(), 1);
    // The suggested name is the photo's own, without its room Kuhinja.
    EXPECT_EQ(dialogs->saveRequests.first(),
        (ExportSaveRequest{ QStringLiteral("Slika JPG"), QStringLiteral("jpg"),
            QStringLiteral("Izvozi"), QStringLiteral("Stena c.jpg") }));
    dialogs->answer(std::nullopt); // cancelled: nothing changes
    EXPECT_TRUE(page.statuses.isEmpty());
    EXPECT_FALSE(page.busy);

    const QString path = folder.filePath(QStringLiteral("Stena c.jpg"));
    quick.exportCurrent(QStringLiteral("jpg"));
    dialogs->answer(path);
    // Busy is already set when answer() returns, and the wait below ends when the flow clears it.
    EXPECT_TRUE(page.busy);
    EXPECT_EQ(page.lastStatus(), QStringLiteral("Izvažam fotografijo z vidnimi meritvami v JPG …"));
    ASSERT_TRUE(runUntil([&] { return !page.busy; }));
    EXPECT_EQ(page.statuses.last(),
        std::make_pair(QStringLiteral("Datoteka JPG je shranjena: ") + path, false));

    // A failing export leaves the confirmed file as it was.
    QFile confirmed(path);
    // Replaces the exported photo with a known text, which an export that touched the file before
    // failing would destroy.
    ASSERT_TRUE(confirmed.open(QIODevice::WriteOnly));
    confirmed.write("earlier");
    confirmed.close();
    // Bytes that are no image make the export fail after the path has been confirmed.
    page.quickSubject->photoBytes = "not a photo";
    quick.exportCurrent(QStringLiteral("png"));
    dialogs->answer(path);
    ASSERT_TRUE(runUntil([&] { return !page.busy; }));
    EXPECT_TRUE(page.statuses.last().first.startsWith(QStringLiteral("Izvoz ni uspel: ")));
    EXPECT_TRUE(page.statuses.last().second);
    ASSERT_TRUE(confirmed.open(QIODevice::ReadOnly));
    EXPECT_EQ(confirmed.readAll(), QByteArray("earlier"));

    // The view export without a mounted canvas.
    page.quickSubject->photoBytes = exportPhotoBytes(60, 40);
    // The photo is valid again, so the failure comes from the empty viewport that the page gives.
    quick.exportCurrent(QStringLiteral("png"), true);
    dialogs->answer(folder.filePath(QStringLiteral("view.png")));
    ASSERT_TRUE(runUntil([&] { return !page.busy; }));
    EXPECT_EQ(page.statuses.last(),
        std::make_pair(QStringLiteral("Izvoz ni uspel: ")
                + viewerErrorMessage(
                    FormatException(QStringLiteral("Trenutni vidni izrez slike ni veljaven."))),
            true));
}

namespace korvane::export_review_flow {
namespace {

// An empty review of `scope` as `actor` sees it.
ReviewSnapshot emptyReview(const ReviewScope &scope, const QString &actor)
{
    ReviewSnapshotFields fields;
    fields.scope = scope;
    fields.actorId = actor;
    fields.canResolve = actor == scope.ownerId(); // the owner's own view
    // The snapshot knows capture a alone, the one the tests below draw.
    fields.contexts = { ReviewCaptureContext(
        QStringLiteral("a"), { QStringLiteral("walls") }, kSha) };
    return ReviewSnapshot(fields);
}

// A gateway whose loads answer at once with `loaded`, or fail without it.
class AnsweringReviewGateway : public testing::ReviewGatewayStub
{
public:
    AnsweringReviewGateway() { account = kOwner; }

    std::optional<ReviewSnapshot> loaded;
    QList<ReviewScope> asked;

    QFuture<ReviewSnapshot> loadReview(
        const ReviewScope &scope, const std::optional<QString> &) override
    {
        // Recorded before the answer is decided, so failed loads are counted too.
        asked.append(scope);
        if (!loaded) {
            // The failure travels in the future and is not thrown here, so the caller meets it
            // when it asks for the result.
            return QtFuture::makeExceptionalFuture<ReviewSnapshot>(
                std::make_exception_ptr(ReviewException(ReviewFailure::unavailable)));
        }
        return QtFuture::makeReadyFuture(*loaded);
    }
};

// The review the hooks would give: bound through `gateway` while `bound`; with a snapshot it
// hides each capture's second line and paints a magenta square in the top left corner.
class ExportReviewFake : public WorkspaceExportReview
{
public:
    explicit ExportReviewFake(AnsweringReviewGateway &gateway)
        : m_gateway(gateway)
    {
    }
    bool bound = true;
    // Mutable, since painter() is const and still has to record.
    mutable QList<std::optional<QString>> paintedWith; // the actor of each snapshot asked for

    std::optional<ViewerReviewBinding> binding() const override
    {
        if (!bound) {
            return std::nullopt;
        }
        ViewerReviewBinding binding;
        binding.gateway = &m_gateway;
        binding.scope = ownerScope();
        binding.accountId = kOwner;
        return binding;
    }
    QSet<QString> hiddenLineIds(
        const ViewerCapture &capture, const std::optional<ReviewSnapshot> &snapshot) const override
    {
        // The second line in exportCapture()'s numbering, which starts at l0.
        return snapshot ? QSet<QString>{ capture.capture.id + QStringLiteral("-l1") }
                        : QSet<QString>();
    }
    Painter painter(
        const ViewerCapture &, const std::optional<ReviewSnapshot> &snapshot) const override
    {
        paintedWith.append(snapshot ? std::optional(snapshot->actorId()) : std::nullopt);
        if (!snapshot) {
            // An empty painter, which converts to false, means that there is nothing to draw over
            // the photo.
            return {};
        }
        return [](QPainter &painter, const QSizeF &) {
            painter.fillRect(QRect(0, 0, 10, 10), Qt::magenta);
        };
    }

private:
    AnsweringReviewGateway &m_gateway;
};

TEST(ExportReviewSource, TheLoadedReviewCountsOnlyWhileItBelongsToTheRememberedBinding)
{
    const ReviewScope other(kOwner, QStringLiteral("Project-2"), kSha);
    struct LoadCase
    {
        const char *name;
        // The account the gateway reports during the load; the binding itself stays with kOwner.
        std::optional<QString> account;
        std::optional<ReviewSnapshot> loaded;
        bool stillBound;
    };
    const QList<LoadCase> cases = {
        { "the same account, scope and actor", kOwner, emptyReview(ownerScope(), kOwner), true },
        { "another account signed in meanwhile", kMember, emptyReview(ownerScope(), kOwner),
            false },
        { "the review of another scope", kOwner, emptyReview(other, kOwner), false },
    };
    for (const LoadCase &c : cases) {
        SCOPED_TRACE(c.name);
        AnsweringReviewGateway gateway;
        gateway.account = c.account;
        gateway.loaded = c.loaded;
        ExportReviewFake review(gateway);
        WorkspaceExportReviewSource source(review, [](const QString &) { return QSet<QString>(); });
        ASSERT_TRUE(source.rememberBinding());
        QFuture<bool> loaded = source.loadFresh();
        ASSERT_TRUE(waitFor(loaded));
        // The gateway answers with a review in all three cases; false says that it belongs to
        // another account or scope and is dropped.
        EXPECT_EQ(loaded.result(), c.stillBound);
        EXPECT_EQ(gateway.asked, QList<ReviewScope>{ ownerScope() });
        // A review that no longer belongs to the binding is never drawn.
        EXPECT_EQ(
            bool(source.overlayPainter(exportCapture(QStringLiteral("a"), 60, 40))), c.stillBound);
    }

    // A failed load is the flow's to report; without a binding nothing is loaded.
    AnsweringReviewGateway failing;
    ExportReviewFake review(failing);
    WorkspaceExportReviewSource source(review, {});
    ASSERT_TRUE(source.rememberBinding());
    QFuture<bool> failed = source.loadFresh();
    waitFor(failed);
    EXPECT_THROW(failed.result(), ReviewException);
    review.bound = false;
    EXPECT_FALSE(source.rememberBinding());
    // Without a binding the load gives true, which lets an export go on without a review. The
    // gateway still counts the one earlier request.
    QFuture<bool> unbound = source.loadFresh();
    ASSERT_TRUE(waitFor(unbound));
    EXPECT_TRUE(unbound.result());
    EXPECT_EQ(failing.asked.size(), 1);
}

// The photos of one export, as written.
QImage exportedImage(const ViewerProjectExportResult &result)
{
    // EXPECT lets the function go on to return a value, so an empty list is handled before first()
    // is called.
    EXPECT_EQ(result.files.size(), 1);
    return result.files.isEmpty()
        ? QImage()
        : QImage(result.files.first()).convertToFormat(QImage::Format_RGB32);
}

class ExportReviewFlowTest : public ExportFlowsTest
{
protected:
    // Runs one export of photo a from selection to result and can be called repeatedly.
    ViewerProjectExportResult exportPhotoA()
    {
        m_dialogs->answer = ProjectExportSelection{ ViewerProjectExportMode::annotatedPngs,
            { QStringLiteral("a") } };
        QFuture<void> done = start({});
        // A folder of its own for every call keeps the outputs apart. It is held until the test
        // ends, as the result carries paths and not the pixels.
        m_targets.push_back(std::make_unique<QTemporaryDir>());
        m_files->answer(m_targets.back()->path());
        EXPECT_TRUE(waitFor(done));
        // Taking the result out leaves the list empty for the next call.
        return m_dialogs->results.isEmpty() ? ViewerProjectExportResult()
                                            : m_dialogs->results.takeLast();
    }

    std::vector<std::unique_ptr<QTemporaryDir>> m_targets;
};

TEST_F(ExportReviewFlowTest,
    AnExportDrawsTheFreshReviewAndLeavesOutTheLinesHiddenByTheUserAndTheReview)
{
    AnsweringReviewGateway gateway;
    gateway.loaded = emptyReview(ownerScope(), kOwner);
    ExportReviewFake review(gateway);
    QSet<QString> userHidden;
    // Captures userHidden by reference, so the later change applies to the second export with the
    // same source.
    WorkspaceExportReviewSource source(review, [&userHidden](const QString &captureId) {
        return captureId == QStringLiteral("a") ? userHidden : QSet<QString>();
    });
    // The page holds a plain pointer, so source has to live as long as exports run.
    m_page.source = &source;

    // Without a review, both lines are drawn over the photo.
    review.bound = false;
    const QImage plain = exportedImage(exportPhotoA());
    // Converted to the same format as the export, since QImage's comparison takes the format into
    // account.
    const QImage photo = QImage(m_page.openPackage->captures.first().sourcePath)
                             .convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(plain.size(), photo.size());
    EXPECT_NE(plain, photo);
    // Even without a review the painter is asked for, once and with no snapshot.
    EXPECT_EQ(review.paintedWith, QList<std::optional<QString>>{ std::nullopt });

    // With one: the loaded review is drawn, the user hid the first line and the review the second.
    review.bound = true;
    review.paintedWith.clear();
    userHidden = { QStringLiteral("a-l0") };
    const QImage reviewed = exportedImage(exportPhotoA());
    // Two exports have run but one load was made: the unbound one asked for nothing.
    EXPECT_EQ(gateway.asked.size(), 1);
    EXPECT_EQ(review.paintedWith, QList<std::optional<QString>>{ kOwner });
    ASSERT_EQ(reviewed.size(), photo.size());
    // The square covers pixels 0 to 9 both ways, so 5,5 lies inside it.
    EXPECT_EQ(reviewed.pixel(5, 5), QColor(Qt::magenta).rgb());
    for (int y = 0; y < photo.height(); ++y) {
        for (int x = 0; x < photo.width(); ++x) {
            // Outside the square the export must equal the photo exactly, which PNG allows as it
            // loses nothing. On 60 × 40 pixels the lines run at rows 12 and 28 from column 6 to
            // 54, outside the square, so a line drawn by mistake shows up here.
            if (x >= 10 || y >= 10) {
                ASSERT_EQ(reviewed.pixel(x, y), photo.pixel(x, y)) << x << "," << y;
            }
        }
    }
}

} // namespace
} // namespace korvane::export_review_flow
