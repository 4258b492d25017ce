#include "export/export_fixture.h"
#include "look/viewer_modal_dialog.h"
#include "shell/error_message.h"
#include "base/failure.h"
#include "base/service_failures.h"
#include "support/event_waits.h"
#include "support/gallery.h"
#include "workspace/export/export_file_dialogs.h"
#include "workspace/export/project_export_dialog.h"
#include "workspace/export/viewer_export_menu.h"
#include "workspace/export/viewer_project_export_flow.h"
#include "workspace/export/viewer_quick_export.h"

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

void settle()
{
    for (int round = 0; round < 10; ++round) {
        QCoreApplication::processEvents();
    }
}

// Holds each dialog's answer until the test gives it.
class ScriptedFileDialogs : public ExportFileDialogs
{
public:
    void chooseSavePath(const ExportSaveRequest &request, QWidget *, Chosen chosen) override
    {
        saveRequests.append(request);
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
        selected(answer);
    }
    void showResult(const ViewerProjectExportResult &result, QWidget *, std::function<void()> closed) override
    {
        results.append(result);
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
    bool hasBinding() const override { return bound; }
    QFuture<bool> loadFresh() override { return silent.future(); }
    bool bound = false;
    QPromise<bool> silent;
};

class FakeExportPage : public ProjectExportPage, public QuickExportPage
{
public:
    bool isBusy() const override { return busy; }
    void setBusy(bool value) override { busy = value; }
    void setStatus(const QString &text, bool isError) override { statuses.append({text, isError}); }
    bool isActive() const override { return true; }
    QWidget *dialogParent() const override { return nullptr; }
    std::shared_ptr<const ViewerProjectPackage> package() const override { return openPackage; }
    QList<ViewerCapture> effectiveCaptures() const override { return openPackage->captures; }
    ViewerCapture effectiveCapture(const ViewerCapture &capture) const override { return capture; }
    QSet<QString> archivedCaptureIds() override { return archived; }
    std::optional<QString> selectedCaptureId() const override { return std::nullopt; }
    ViewerSettings settings() const override { return {}; }
    ExportReviewSource &review() override { return fakeReview; }
    std::optional<QuickExportSubject> subject() const override { return quickSubject; }
    QuickExportViewport viewport() const override { return {}; }

    QString lastStatus() const { return statuses.isEmpty() ? QString() : statuses.last().first; }

    bool busy = false;
    QList<std::pair<QString, bool>> statuses;
    std::shared_ptr<const ViewerProjectPackage> openPackage;
    QSet<QString> archived;
    FakeReview fakeReview;
    std::optional<QuickExportSubject> quickSubject;
};

class ExportFlowsTest : public ::testing::Test
{
protected:
    ExportFlowsTest()
    {
        auto package = std::make_shared<ViewerProjectPackage>();
        package->project.name = QStringLiteral("H");
        package->folders = {KorvaneFolder{.id = QStringLiteral("f"), .name = QStringLiteral("Klet")},
            KorvaneFolder{.id = QStringLiteral("g"), .name = QStringLiteral("Pod"),
                .parentFolderId = QStringLiteral("f")}};
        package->captures = {writeExportSource(m_sources.path(), QStringLiteral("a"), QStringLiteral("g")),
            writeExportSource(m_sources.path(), QStringLiteral("b")),
            writeExportSource(m_sources.path(), QStringLiteral("c"), QStringLiteral("f"))};
        m_page.openPackage = package;
    }

    QFuture<void> start(ViewerProjectExportFlow::Request request)
    {
        return m_flow.exportProject(request);
    }

    QStringList outputFiles() const
    {
        QStringList files;
        for (const QString &folder : QDir(m_parent.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            files += QDir(m_parent.filePath(folder)).entryList(QDir::Files, QDir::Time | QDir::Reversed);
        }
        return files;
    }

    QTemporaryDir m_sources;
    QTemporaryDir m_parent;
    FakeExportPage m_page;
    std::shared_ptr<ScriptedFileDialogs> m_files = std::make_shared<ScriptedFileDialogs>();
    std::shared_ptr<ScriptedProjectDialogs> m_dialogs = std::make_shared<ScriptedProjectDialogs>();
    QPromise<void> m_clock;
    ViewerProjectExportFlow m_flow{m_page, ViewerProjectExportService(), m_files, m_dialogs,
        [this](std::chrono::milliseconds limit) {
            EXPECT_EQ(limit, std::chrono::milliseconds(8000));
            m_clock.start();
            return m_clock.future();
        }};
};

} // namespace

TEST_F(ExportFlowsTest, AFolderWithOnlyArchivedPhotosOpensNoDialog)
{
    m_page.archived = {QStringLiteral("a"), QStringLiteral("c")};
    EXPECT_TRUE(waitFor(start({.folderId = QStringLiteral("f")})));
    EXPECT_EQ(m_dialogs->selections, 0);
    ASSERT_EQ(m_page.statuses.size(), 1);
    EXPECT_EQ(m_page.statuses.first(),
        std::make_pair(QStringLiteral("Izbrana mapa nima fotografij ali meritev za izvoz."), true));
}

TEST_F(ExportFlowsTest, AFolderDialogNamesTheFolderAndItsTree)
{
    start({.folderId = QStringLiteral("f")});
    EXPECT_EQ(m_dialogs->shownFolderName, QStringLiteral("Klet"));
    QStringList ids;
    for (const ViewerCapture &capture : m_dialogs->shownCandidates) {
        ids.append(capture.capture.id);
    }
    EXPECT_EQ(ids, (QStringList{QStringLiteral("a"), QStringLiteral("c")}));
    EXPECT_TRUE(m_files->folderTexts.isEmpty()); // the dialog was dismissed
}

TEST_F(ExportFlowsTest, ExportsFollowThePackageOrderWithProgressAndResult)
{
    m_dialogs->answer = ProjectExportSelection{ViewerProjectExportMode::annotatedPngs,
        {QStringLiteral("c"), QStringLiteral("a")}};
    QFuture<void> done = start({});
    EXPECT_EQ(m_files->folderTexts, QStringList{QStringLiteral("Izberi mapo za izvoz")});
    m_files->answer(m_parent.path());
    ASSERT_TRUE(waitFor(done));
    ASSERT_EQ(m_dialogs->results.size(), 1);
    QStringList names;
    for (const QString &file : m_dialogs->results.first().files) {
        names.append(QFileInfo(file).fileName());
    }
    EXPECT_EQ(names, (QStringList{QStringLiteral("H - Kuhinja - Stena a.png"),
                         QStringLiteral("H - Kuhinja - Stena c.png")}));
    EXPECT_EQ(m_page.statuses.at(0).first, QStringLiteral("Pripravljam 2 fotografij za izvoz …"));
    EXPECT_EQ(m_page.statuses.at(1).first, QStringLiteral("Izvažam 1/2: Stena a…"));
    EXPECT_TRUE(m_page.lastStatus().startsWith(QStringLiteral("Izvožene datoteke: 2. Mapa: ")));
    EXPECT_FALSE(m_page.busy);
}

TEST_F(ExportFlowsTest, ASwitchedTabWhileTheFolderDialogIsOpenEndsSilently)
{
    QFuture<void> done = start({.mode = ViewerProjectExportMode::annotatedJpgs});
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
    m_page.fakeReview.bound = true;
    m_page.fakeReview.silent.start();
    QFuture<void> done = start({.mode = ViewerProjectExportMode::annotatedPngs});
    m_files->answer(m_parent.path());
    settle();
    EXPECT_FALSE(done.isFinished());
    m_clock.finish(); // eight seconds have passed
    ASSERT_TRUE(waitFor(done));
    ASSERT_EQ(m_page.statuses.size(), 1);
    EXPECT_EQ(m_page.statuses.first().first, QStringLiteral("Pregleda za izvoz ni mogoče preveriti: ")
            + viewerErrorMessage(TimeoutFailure()));
    EXPECT_TRUE(m_page.statuses.first().second);
    EXPECT_TRUE(QDir(m_parent.path()).isEmpty());
    m_page.fakeReview.silent.finish();
}

TEST(ExportDialogs, StartWithTheQuickFormatAndFollowTheSelection)
{
    QList<ViewerCapture> captures;
    for (const QString &id : {QStringLiteral("a"), QStringLiteral("b")}) {
        captures.append(ViewerCapture{.capture = exportCapture(id, 10, 10)});
    }
    std::optional<ProjectExportSelection> chosen;
    ViewerModalDialog *dialog = createProjectExportDialog(captures, ViewerImageExportFormat::jpg,
        QStringLiteral("b"), std::nullopt, nullptr,
        [&](std::optional<ProjectExportSelection> selection) { chosen = selection; });
    auto *jpgChip = dialog->findChild<QAbstractButton *>(QStringLiteral("export-mode-jpgs"));
    ASSERT_TRUE(jpgChip);
    EXPECT_TRUE(jpgChip->isChecked());
    EXPECT_FALSE(dialog->findChild<QAbstractButton *>(QStringLiteral("export-mode-pngs"))->isChecked());
    auto *confirm = dialog->findChild<QPushButton *>(QStringLiteral("project-export-confirm"));
    EXPECT_TRUE(confirm->isEnabled());
    dialog->findChild<QPushButton *>(QStringLiteral("project-export-clear-all"))->click();
    EXPECT_FALSE(confirm->isEnabled());
    dialog->findChild<QPushButton *>(QStringLiteral("project-export-select-all"))->click();
    EXPECT_TRUE(confirm->isEnabled());
    dialog->findChild<QCheckBox *>(QStringLiteral("project-export-capture-a"))->click();
    dialog->findChild<QAbstractButton *>(QStringLiteral("export-mode-report"))->click();
    EXPECT_TRUE(dialog->findChild<QLabel *>(QStringLiteral("project-export-current")));
    confirm->click();
    settle();
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, (ProjectExportSelection{ViewerProjectExportMode::projectReport, {QStringLiteral("b")}}));
}

TEST(ExportDialogs, ResultTitlesFollowTheMode)
{
    EXPECT_EQ(projectExportResultTitle(ViewerProjectExportMode::projectReport),
        QStringLiteral("Projektno poročilo je pripravljeno"));
    EXPECT_EQ(projectExportResultTitle(ViewerProjectExportMode::folderReports),
        QStringLiteral("Poročila map so pripravljena"));
    for (const auto mode : {ViewerProjectExportMode::annotatedPngs, ViewerProjectExportMode::annotatedJpgs,
             ViewerProjectExportMode::individualPdfs}) {
        EXPECT_EQ(projectExportResultTitle(mode), QStringLiteral("Izvoz je zaključen"));
    }
}

TEST(ExportMenu, EntriesAndChoices)
{
    QStringList values;
    for (const ViewerMenuEntry &entry : exportMenuEntries(true)) {
        values.append(entry.value.toString());
    }
    EXPECT_EQ(values, (QStringList{QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("crop"),
                          QStringLiteral("print"), QStringLiteral("pdf"), QString(), QStringLiteral("project")}));
    EXPECT_EQ(exportMenuEntries(false).size(), 5);
    QStringList calls;
    const ExportMenuActions actions{
        .exportCurrent = [&](const QString &format, bool viewport) {
            calls.append(format + (viewport ? QStringLiteral("+view") : QString()));
        },
        .imageExportFormat = [] { return QStringLiteral("jpg"); },
        .exportProject = [&] { calls.append(QStringLiteral("project")); },
        .printViewport = {}};
    for (const QString &value : {QStringLiteral("png"), QStringLiteral("crop"), QStringLiteral("print"),
             QStringLiteral("pdf"), QStringLiteral("project")}) {
        runExportMenuChoice(value, actions);
    }
    EXPECT_EQ(calls, (QStringList{QStringLiteral("png"), QStringLiteral("jpg+view"), QStringLiteral("pdf"),
                         QStringLiteral("project")}));
}

TEST(QuickExport, WritesTheChosenFileOrLeavesItAsItWas)
{
    QTemporaryDir folder;
    FakeExportPage page;
    auto dialogs = std::make_shared<ScriptedFileDialogs>();
    ViewerQuickExport quick(page, {}, dialogs);
    page.quickSubject = QuickExportSubject{.visibleCapture = exportCapture(QStringLiteral("c"), 60, 40),
        .photoBytes = exportPhotoBytes(60, 40)};

    quick.exportCurrent(QStringLiteral("jpg"));
    ASSERT_EQ(dialogs->saveRequests.size(), 1);
    EXPECT_EQ(dialogs->saveRequests.first(), (ExportSaveRequest{QStringLiteral("Slika JPG"), QStringLiteral("jpg"),
                                                 QStringLiteral("Izvozi"), QStringLiteral("Stena c.jpg")}));
    dialogs->answer(std::nullopt); // cancelled: nothing changes
    EXPECT_TRUE(page.statuses.isEmpty());
    EXPECT_FALSE(page.busy);

    const QString path = folder.filePath(QStringLiteral("Stena c.jpg"));
    quick.exportCurrent(QStringLiteral("jpg"));
    dialogs->answer(path);
    EXPECT_TRUE(page.busy);
    EXPECT_EQ(page.lastStatus(), QStringLiteral("Izvažam fotografijo z vidnimi meritvami v JPG …"));
    ASSERT_TRUE(runUntil([&] { return !page.busy; }));
    EXPECT_EQ(page.statuses.last(), std::make_pair(QStringLiteral("Datoteka JPG je shranjena: ") + path, false));

    // A failing export leaves the confirmed file as it was.
    QFile confirmed(path);
    ASSERT_TRUE(confirmed.open(QIODevice::WriteOnly));
    confirmed.write("earlier");
    confirmed.close();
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
    quick.exportCurrent(QStringLiteral("png"), true);
    dialogs->answer(folder.filePath(QStringLiteral("view.png")));
    ASSERT_TRUE(runUntil([&] { return !page.busy; }));
    EXPECT_EQ(page.statuses.last(),
        std::make_pair(QStringLiteral("Izvoz ni uspel: ")
                + viewerErrorMessage(FormatException(QStringLiteral("Trenutni vidni izrez slike ni veljaven."))),
            true));
}
