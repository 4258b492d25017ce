// Saving a tab's edits as a new verified package: the proposed name and extension rule, the
// save dialog, a context that changes while the user chooses or while the file is written,
// marking the editors saved, the final length and SHA-256 check and the temporary folder.

#include "editing/edit_controller.h"
#include "workspace/export/export_file_dialogs.h"
#include "workspace/export/viewer_export_file_names.h"
#include "workspace/saving/local_revision_save.h"
#include "workspace/saving/verified_revision_copy.h"

#include "base/files.h"
#include "base/sha256.h"
#include "shell/error_message.h"
#include "support/event_waits.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::testing;

namespace {

// A digest of the right length, 64 hex characters; no photo file belongs to it in these tests.
const QString kPhotoSha256 = QString(64, QLatin1Char('a'));

// Answers nothing by itself: it records the request and keeps the callback in `pending` until the
// test calls it. In that gap the tests change the page, as if the user were still choosing.
class ScriptedDialogs : public ExportFileDialogs
{
public:
    void chooseSavePath(const ExportSaveRequest &request, QWidget *, Chosen chosen) override
    {
        requests << request;
        pending = std::move(chosen);
    }
    // Saving a revision asks for a file, so this does nothing and its callback is never called.
    void chooseFolder(const QString &, QWidget *, Chosen) override { }

    QList<ExportSaveRequest> requests;
    Chosen pending;
};

// An editor on an empty document without edits, so `isDirty()` becomes true only through what a
// test does. The fixed instant keeps the document the same in each run.
std::shared_ptr<ViewerEditController> editorFor(const QString &captureId)
{
    return std::make_shared<ViewerEditController>(
        MeasurementDocument::createEmpty(captureId, Instant::fromMilliseconds(1700000000000)),
        kPhotoSha256, 4000, 3000);
}

// The page as the save sees it, with its answers held in plain fields, so a test breaks one
// condition by setting one field. The defaults describe a page on which a save may start: editing
// allowed, mounted, in edit mode, not busy, with a package and editors.
class FakePage : public LocalSavePage
{
public:
    FakePage()
    {
        auto shown = std::make_shared<ViewerProjectPackage>();
        shown->project.name = QStringLiteral("Hiša Novak");
        shownPackage = shown;
        tabEditors.insert(QStringLiteral("c1"), editorFor(QStringLiteral("c1")));
        // "c1" is the selected capture and the active editor; "c2" is there to show that edits
        // outside the current view are saved too.
        tabEditors.insert(QStringLiteral("c2"), editorFor(QStringLiteral("c2")));
    }

    // Unlike `canEdit()`, this one speaks up: a refusal replaces the status with an error.
    bool requireEditAccess() override
    {
        if (!gateAllows) {
            setStatus(QStringLiteral("Urejanje ni dovoljeno."), true);
        }
        return gateAllows;
    }
    bool canEdit() const override { return gateAllows; }
    bool isMounted() const override { return mounted; }
    bool isEditMode() const override { return editMode; }
    bool isBusy() const override { return busy; }
    void setBusy(bool value) override { busy = value; }
    void setStatus(const QString &text, bool isError) override
    {
        status = text;
        statusIsError = isError;
    }
    QWidget *dialogParent() const override { return nullptr; }
    PagePackage package() const override { return shownPackage; }
    std::optional<QString> selectedCaptureId() const override { return QStringLiteral("c1"); }
    ViewerEditController *activeEditor() override
    {
        return tabEditors.value(QStringLiteral("c1")).get();
    }
    PageEditors editors() const override { return tabEditors; }
    QList<ViewerCapture> effectiveCaptures() const override { return captures; }
    quint64 syncGeneration() const override { return generation; }
    std::optional<QString> accountId() const override
    {
        // A switch of account that lands after a chosen number of reads.
        if (accountReadsBeforeSwitch > 0 && --accountReadsBeforeSwitch == 0) {
            account = QStringLiteral("drugi");
        }
        return account;
    }
    void recordRecentPackage(const QString &path) override { recorded << path; }

    bool gateAllows = true;
    bool mounted = true;
    bool editMode = true;
    bool busy = false;
    QString status = QStringLiteral("Pripravljen");
    bool statusIsError = false;
    PagePackage shownPackage;
    PageEditors tabEditors;
    QList<ViewerCapture> captures;
    quint64 generation = 1;
    // Mutable, like the counter below, because the const `accountId()` changes both.
    mutable std::optional<QString> account = QStringLiteral("uporabnik");
    // The number of the read that first sees the new account. With 3, the counter falls to 2 and 1
    // while the old account is returned, and the third read brings it to 0 and already returns
    // "drugi". Zero means no switch, so it happens once at most.
    mutable int accountReadsBeforeSwitch = 0;
    QStringList recorded;
};

// Writes a revision of fixed bytes into its own temporary folder, as the real writer does.
class FakeWriter
{
public:
    // The returned function keeps `this`, so the FakeWriter must outlive the save it is given to.
    LocalRevisionSave::Writer writer()
    {
        return [this](const ViewerProjectPackage &,
                   const ViewerEditedPackageService::Documents &documents, const QString &selected,
                   const ViewerRevisionOverrides &overrides) {
            // Counted before `failure` is looked at, so `calls` includes attempts that fail.
            ++calls;
            writtenDocuments = documents;
            selectedCaptureId = selected;
            capturesOverride = overrides.captures;
            // The error travels inside the future and is not thrown from the call. No folder is
            // created on this path, so there is nothing to clean up.
            if (failure) {
                return QtFuture::makeExceptionalFuture<ViewerCloudRevisionArtifact>(
                    std::make_exception_ptr(FormatException(*failure)));
            }
            const QString folder =
                createPrivateTempDir(QStringLiteral("korvane-viewer-edited-revision-"));
            const QString file = joinPath(folder, QStringLiteral("revision.korvane"));
            writeFileAtomically(file, bytes);
            folders << folder;
            // The length is right in either case and only the digest can be wrong, so a refusal
            // with `wrongDigest` comes from the SHA-256 check and not from the length check.
            ViewerCloudRevisionArtifact artifact{ file, bytes.size(),
                wrongDigest ? QString(64, QLatin1Char('0')) : sha256Hex(bytes), Instant::now(),
                selected };
            return QtFuture::makeReadyFuture(artifact);
        };
    }

    // True also while no folder has been made, since `none_of` holds for an empty list. A wait
    // that needs a write to have happened must look at `calls` as well.
    bool foldersGone() const
    {
        return std::none_of(
            folders.begin(), folders.end(), [](const QString &f) { return QDir(f).exists(); });
    }

    QByteArray bytes = QByteArray("PK revision bytes");
    bool wrongDigest = false;
    std::optional<QString> failure;
    int calls = 0;
    ViewerEditedPackageService::Documents writtenDocuments;
    QString selectedCaptureId;
    std::optional<QList<ViewerCapture>> capturesOverride;
    QStringList folders;
};

class LocalRevisionSaveTest : public ::testing::Test
{
protected:
    LocalRevisionSaveTest()
    {
        save.setWriter(writer.writer());
        // A fixed clock, which gives the "20260307-0905" in the proposed name.
        save.setClock([] { return QDateTime(QDate(2026, 3, 7), QTime(9, 5)); });
        target = folder.filePath(QStringLiteral("Nova.korvane"));
    }

    // Both editors get an edit, so that the tab holds unsaved work in two captures.
    void editBothCaptures()
    {
        ASSERT_TRUE(page.tabEditors.value(QStringLiteral("c1"))
                        ->createLayer(QStringLiteral("Vodovod"), SketchLineColor::cyan));
        ASSERT_TRUE(page.tabEditors.value(QStringLiteral("c2"))
                        ->createLayer(QStringLiteral("Elektrika"), SketchLineColor::green));
    }

    // Takes one save from the question to its end. Answering `pending` starts the writing; the
    // wait is over when the page is no longer busy and the writer's temporary folder is deleted,
    // so each test that uses this also checks the clean-up, whether the save succeeds, fails or is
    // dropped.
    void chooseAndWait(const std::optional<QString> &path)
    {
        save.saveEditedPackageLocally();
        ASSERT_TRUE(dialogs->pending);
        dialogs->pending(path);
        ASSERT_TRUE(runUntil([&] { return !page.busy && writer.foldersGone(); }));
    }

    // Hidden files are listed too, so a leftover whose name starts with a dot is found as well.
    QStringList temporaryFiles() const
    {
        return QDir(folder.path())
            .entryList({ QStringLiteral("*.tmp") }, QDir::Files | QDir::Hidden);
    }

    QTemporaryDir folder;
    QString target;
    FakePage page;
    FakeWriter writer;
    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
    // Declared last because its initialiser uses `page` and `dialogs`; members are built in this
    // order and destroyed in reverse, so `save` goes before everything it refers to.
    LocalRevisionSave save{ page, dialogs };
};

} // namespace

TEST(LocalRevisionSaveNames, ExtensionIsKeptOrAppended)
{
    // The extension is recognised in any case and keeps the user's spelling. Another extension is
    // not replaced but added to: "Hiša.zip" becomes "Hiša.zip.korvane".
    const struct
    {
        QString chosen;
        QString expected;
    } cases[] = {
        { QStringLiteral("/tmp/Hiša.KORVANE"), QStringLiteral("/tmp/Hiša.KORVANE") },
        { QStringLiteral("/tmp/Hiša.Korvane"), QStringLiteral("/tmp/Hiša.Korvane") },
        { QStringLiteral("/tmp/Hiša.korvane"), QStringLiteral("/tmp/Hiša.korvane") },
        { QStringLiteral("/tmp/Hiša"), QStringLiteral("/tmp/Hiša.korvane") },
        { QStringLiteral("/tmp/Hiša.zip"), QStringLiteral("/tmp/Hiša.zip.korvane") },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(LocalRevisionSave::withPackageExtension(c.chosen), c.expected)
            << c.chosen.toStdString();
    }
}

TEST_F(LocalRevisionSaveTest, AsksWithTheProposedNameAndItsOwnButton)
{
    save.saveEditedPackageLocally();
    ASSERT_EQ(dialogs->requests.size(), 1);
    const ExportSaveRequest &request = dialogs->requests.first();
    EXPECT_EQ(request.typeLabel, QStringLiteral("Projekt Korvane"));
    EXPECT_EQ(request.extension, QStringLiteral("korvane"));
    EXPECT_EQ(request.confirmText, QStringLiteral("Shrani novo revizijo"));
    EXPECT_EQ(request.suggestedName,
        ViewerExportFileNames::projectFileName(*page.shownPackage,
            QStringLiteral("Urejeno - 20260307-0905"), QStringLiteral("korvane")));
    // The comparison above uses the naming helper on both sides and would not notice if the helper
    // dropped the time stamp, so the stamp is looked for by itself.
    EXPECT_TRUE(request.suggestedName.contains(QStringLiteral("Urejeno - 20260307-0905")));
}

TEST_F(LocalRevisionSaveTest, NothingIsAskedWhenTheOperationCannotStart)
{
    // Each entry breaks one start condition on a fresh page: editing refused, another operation
    // running, no package, no editors. Any one of them must stop the save before the dialog.
    const std::function<void(FakePage &)> blockers[] = {
        [](FakePage &p) { p.gateAllows = false; },
        [](FakePage &p) { p.busy = true; },
        [](FakePage &p) { p.shownPackage = nullptr; },
        [](FakePage &p) { p.tabEditors.clear(); },
    };
    for (const auto &block : blockers) {
        FakePage blocked;
        block(blocked);
        auto scripted = std::make_shared<ScriptedDialogs>();
        LocalRevisionSave refused(blocked, scripted);
        refused.saveEditedPackageLocally();
        EXPECT_TRUE(scripted->requests.isEmpty());
    }
}

TEST_F(LocalRevisionSaveTest, CancellingTheDialogLeavesStatusAndBusyAlone)
{
    save.saveEditedPackageLocally();
    // An empty answer means that the user cancelled, so the status must still be the one from
    // before the question.
    dialogs->pending(std::nullopt);
    EXPECT_EQ(page.status, QStringLiteral("Pripravljen"));
    EXPECT_FALSE(page.busy);
    EXPECT_EQ(writer.calls, 0);
}

TEST_F(LocalRevisionSaveTest, AChangeDuringTheDialogWritesNothing)
{
    // Each of these pages passes the start check and changes only while the dialog is open. The
    // save therefore has to check again when the answer comes, before it writes.
    const struct
    {
        const char *name;
        std::function<void(FakePage &)> change;
    } cases[] = {
        { "package replaced",
            [](FakePage &p) {
                // A copy with the same content at another address: the save must recognise the
                // package by identity, because equal content does not make it the same opened
                // package.
                p.shownPackage = std::make_shared<ViewerProjectPackage>(*p.shownPackage);
            } },
        { "account changed", [](FakePage &p) { p.account = QStringLiteral("drugi"); } },
        { "signed out", [](FakePage &p) { p.account.reset(); } },
        { "sync generation moved", [](FakePage &p) { ++p.generation; } },
        { "edit mode ended", [](FakePage &p) { p.editMode = false; } },
        { "editing refused", [](FakePage &p) { p.gateAllows = false; } },
        { "page closed", [](FakePage &p) { p.mounted = false; } },
    };
    for (const auto &c : cases) {
        FakePage changed;
        FakeWriter counting;
        auto scripted = std::make_shared<ScriptedDialogs>();
        LocalRevisionSave run(changed, scripted);
        run.setWriter(counting.writer());
        run.saveEditedPackageLocally();
        ASSERT_TRUE(scripted->pending) << c.name;
        c.change(changed);
        scripted->pending(target);
        EXPECT_EQ(counting.calls, 0) << c.name;
        EXPECT_FALSE(changed.busy) << c.name;
        EXPECT_FALSE(QFile::exists(target)) << c.name;
    }
}

TEST_F(LocalRevisionSaveTest, EditsOfEveryCaptureAreSavedAndMarked)
{
    editBothCaptures();
    // One capture, so that the override handed to the writer can be told from an empty list.
    page.captures = { ViewerCapture{} };
    // Chosen without the extension; the result is expected at `target`, "Nova.korvane", so the
    // extension rule is checked on the way.
    chooseAndWait(folder.filePath(QStringLiteral("Nova")));

    EXPECT_EQ(page.status, QStringLiteral("Nova preverjena revizija je shranjena: ") + target);
    EXPECT_FALSE(page.statusIsError);
    EXPECT_EQ(writer.writtenDocuments.keys().size(), 2);
    // The layers of the capture that is not selected show that the writer gets the edited
    // documents and not just the active one.
    EXPECT_EQ(writer.writtenDocuments.value(QStringLiteral("c2")).layers,
        page.tabEditors.value(QStringLiteral("c2"))->document().layers);
    EXPECT_EQ(writer.selectedCaptureId, QStringLiteral("c1"));
    EXPECT_EQ(writer.capturesOverride, std::optional<QList<ViewerCapture>>(page.captures));
    for (const auto &editor : page.tabEditors) {
        EXPECT_FALSE(editor->isDirty());
    }
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), writer.bytes);
    EXPECT_EQ(page.recorded, QStringList{ target });
    EXPECT_TRUE(temporaryFiles().isEmpty());
}

TEST_F(LocalRevisionSaveTest, AFailedCheckKeepsTheFileThatWasThere)
{
    editBothCaptures();
    // The file the user agreed to replace. It may be touched only after the new revision has
    // passed its check.
    writeFileAtomically(target, QByteArray("earlier project"));
    writer.wrongDigest = true;
    chooseAndWait(target);

    EXPECT_EQ(page.status,
        QStringLiteral("Urejene revizije ni bilo mogoče shraniti: Shranjena revizija ni prestala "
                       "zaključnega SHA-256 preverjanja."));
    EXPECT_TRUE(page.statusIsError);
    QFile kept(target);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("earlier project"));
    EXPECT_TRUE(temporaryFiles().isEmpty());
    // The edits are still unsaved, so the editor must keep saying so; otherwise the user could
    // close the tab and lose them.
    EXPECT_TRUE(page.tabEditors.value(QStringLiteral("c2"))->isDirty());
    EXPECT_TRUE(page.recorded.isEmpty());
}

TEST_F(LocalRevisionSaveTest, AWriterFailureIsReported)
{
    writer.failure = QStringLiteral("Fotografija ne ustreza zapisani dolžini.");
    // No editor was changed in this test and the writer is still called, so unsaved edits are not
    // a condition for saving.
    chooseAndWait(target);
    // The reason goes through the same message function that the expected text uses; the save adds
    // its own prefix.
    EXPECT_EQ(page.status,
        QStringLiteral("Urejene revizije ni bilo mogoče shraniti: ")
            + viewerErrorMessage(FormatException(*writer.failure)));
    EXPECT_TRUE(page.statusIsError);
    EXPECT_FALSE(QFile::exists(target));
}

TEST_F(LocalRevisionSaveTest, AChangeWhileWritingCopiesNothing)
{
    editBothCaptures();
    // Reads: the noted context, the check after the dialog, the check after writing.
    page.accountReadsBeforeSwitch = 3;
    chooseAndWait(target);
    EXPECT_FALSE(QFile::exists(target));
    // The progress text set before writing is still the status: a save dropped for a changed
    // context reports neither success nor an error.
    EXPECT_EQ(
        page.status, QStringLiteral("Preverjam spremembe in pripravljam novo V4/V7 revizijo…"));
    EXPECT_FALSE(page.statusIsError);
    EXPECT_TRUE(page.tabEditors.value(QStringLiteral("c1"))->isDirty());
}

TEST_F(LocalRevisionSaveTest, AChangeAfterThePlacedFileReportsItButMarksNothing)
{
    editBothCaptures();
    // The three reads listed in the test above still see the old account. The fourth comes after
    // the file is in place and sees the new one.
    page.accountReadsBeforeSwitch = 4;
    chooseAndWait(target);
    EXPECT_TRUE(QFile::exists(target));
    EXPECT_EQ(page.status, QStringLiteral("Nova preverjena revizija je shranjena: ") + target);
    EXPECT_FALSE(page.statusIsError);
    // The file exists and is reported, but the editors may now belong to another context, so they
    // stay dirty and the path is not recorded.
    EXPECT_TRUE(page.tabEditors.value(QStringLiteral("c1"))->isDirty());
    EXPECT_TRUE(page.tabEditors.value(QStringLiteral("c2"))->isDirty());
    EXPECT_TRUE(page.recorded.isEmpty());
}

namespace {

// The program's own save dialog, offscreen: the test types a name and presses the confirm
// button as the user would, and answers the dialog's question about replacing a file.
class RealDialogSave : public ::testing::Test
{
protected:
    RealDialogSave()
    {
        save.setWriter(writer.writer());
        // This file stands at the name that "Gradnje d.o.o" gets once the extension is added, so a
        // save that does not ask would destroy it.
        writeFileAtomically(earlier, QByteArray("Gradnje d.o.o., prejšnji projekt"));
    }

    // The save dialog that stands open now, other than `previous`.
    QFileDialog *openDialog(QFileDialog *previous = nullptr) const
    {
        QFileDialog *found = nullptr;
        runUntil([&] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *dialog = qobject_cast<QFileDialog *>(widget);
                // The dialog that was just confirmed can still be among the top-level widgets, so
                // it is left out by its pointer. If no other one appears before the wait ends, the
                // result is null.
                if (dialog && dialog != previous && dialog->isVisible()) {
                    found = dialog;
                }
            }
            return found != nullptr;
        });
        return found;
    }

    static void type(QFileDialog *dialog, const QString &folderPath, const QString &name)
    {
        dialog->setDirectory(folderPath);
        // "fileNameEdit" is the name of the line edit inside Qt's own file dialog; a native system
        // dialog has no such child, and the assertion would stop the test.
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(edit, nullptr);
        edit->setText(name);
    }

    // Presses the confirm button; the dialog's question about replacing a file, asked in a
    // loop of its own, gets `reply` (and counts in `questions`).
    void confirm(QFileDialog *dialog, QMessageBox::StandardButton reply)
    {
        // `accept()` does not return while the question is open, so the answer must come from a
        // timer started beforehand. It looks for the box every 10 ms and ends with this call, so
        // it cannot answer a later question.
        QTimer answering;
        QObject::connect(&answering, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (box && box->isVisible()) {
                ++questions;
                box->button(reply)->click();
            }
        });
        answering.start(10);
        // `accept()` is protected in QFileDialog and public in QDialog. It is virtual, so the call
        // through the base still runs the file dialog's own checks on the name.
        static_cast<QDialog *>(dialog)->accept(); // what the confirm button does
    }

    static void cancel(QFileDialog *dialog) { static_cast<QDialog *>(dialog)->reject(); }

    // Gives empty bytes when the file cannot be opened, which matches neither the earlier project
    // nor the new revision.
    QByteArray earlierBytes() const
    {
        QFile file(earlier);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir folder;
    // Built from `folder`, so it must stay declared after it.
    const QString earlier = folder.filePath(QStringLiteral("Gradnje d.o.o.korvane"));
    FakePage page;
    FakeWriter writer;
    LocalRevisionSave save{ page, std::make_shared<SystemExportFileDialogs>() };
    int questions = 0;
};

} // namespace

// "Gradnje d.o.o" has a dot, so the dialog adds no ".korvane" and asks nothing; the save would
// write "Gradnje d.o.o.korvane", which the user never confirmed: it asks again on that name.
TEST_F(RealDialogSave, ADottedNameNeverReplacesAnotherPackageUnasked)
{
    save.saveEditedPackageLocally();
    QFileDialog *first = openDialog();
    ASSERT_NE(first, nullptr);
    type(first, folder.path(), QStringLiteral("Gradnje d.o.o"));
    // The reply is ready although no question is expected: an unexpected one would be answered and
    // counted in `questions` and would not block the test.
    confirm(first, QMessageBox::Yes);
    EXPECT_EQ(questions, 0) << "no file of the typed name";

    QFileDialog *again = openDialog(first);
    ASSERT_NE(again, nullptr) << "saved without asking about " << earlier.toStdString();
    cancel(again);
    // Nothing should happen here, so there is no event to wait for. The short wait gives an
    // unwanted write the chance to show itself before the count is checked.
    runUntil([&] { return writer.calls > 0; }, 500);
    EXPECT_EQ(writer.calls, 0);
    EXPECT_EQ(earlierBytes(), QByteArray("Gradnje d.o.o., prejšnji projekt"));
    EXPECT_EQ(page.status, QStringLiteral("Pripravljen"));

    // Asked again on the whole name, the user confirms replacing it.
    save.saveEditedPackageLocally();
    first = openDialog();
    ASSERT_NE(first, nullptr);
    type(first, folder.path(), QStringLiteral("Gradnje d.o.o"));
    confirm(first, QMessageBox::Yes);
    again = openDialog(first);
    ASSERT_NE(again, nullptr);
    // The second dialog comes up with the full name already filled in, so the user confirms
    // exactly the path that will be written.
    EXPECT_EQ(again->selectedFiles(), QStringList{ earlier });
    confirm(again, QMessageBox::Yes);
    // The first dialog found no "Gradnje d.o.o" and stayed silent; the second finds the whole name
    // and asks, which makes one question in all.
    EXPECT_EQ(questions, 1) << "the dialog asked about " << earlier.toStdString();
    // `calls == 1` is needed in this wait: before the writing starts the page is not busy and no
    // folder exists, so the other two conditions already hold.
    ASSERT_TRUE(runUntil([&] { return !page.busy && writer.foldersGone() && writer.calls == 1; }));
    EXPECT_EQ(page.status, QStringLiteral("Nova preverjena revizija je shranjena: ") + earlier);
    EXPECT_EQ(earlierBytes(), writer.bytes);
}

TEST_F(RealDialogSave, ADottedNameOfNoFileIsSavedWithTheExtension)
{
    // With the earlier file gone, adding the extension hits nothing, so the save goes ahead after
    // the first dialog with no second one.
    QFile::remove(earlier);
    save.saveEditedPackageLocally();
    QFileDialog *first = openDialog();
    ASSERT_NE(first, nullptr);
    type(first, folder.path(), QStringLiteral("Gradnje d.o.o"));
    confirm(first, QMessageBox::Yes);
    ASSERT_TRUE(runUntil([&] { return !page.busy && writer.foldersGone() && writer.calls == 1; }));
    EXPECT_EQ(questions, 0);
    EXPECT_EQ(page.status, QStringLiteral("Nova preverjena revizija je shranjena: ") + earlier);
    EXPECT_EQ(earlierBytes(), writer.bytes);
}

TEST(VerifiedRevisionCopy, ReplacesAnExistingFileOnlyWhenVerified)
{
    QTemporaryDir folder;
    const QString source = folder.filePath(QStringLiteral("revision.korvane"));
    const QString target = folder.filePath(QStringLiteral("Projekt.korvane"));
    writeFileAtomically(source, QByteArray("new revision"));
    writeFileAtomically(target, QByteArray("old"));
    // "new revision" is 12 bytes long, so the length and the digest both describe the source file.
    const ViewerCloudRevisionArtifact artifact{ source, 12, sha256Hex(QByteArray("new revision")),
        Instant::now(), {} };

    ViewerCloudRevisionArtifact shorter = artifact;
    // Only the length is wrong, 11 for 12 bytes, while the digest still fits, so the length has to
    // be checked by itself.
    shorter.byteLength = 11;
    EXPECT_THROW(placeVerifiedRevision(shorter, target), FormatException);
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old"));
    // Closed before the next placement, because Windows can refuse to replace a file that is still
    // open.
    old.close();

    placeVerifiedRevision(artifact, target);
    QFile replaced(target);
    ASSERT_TRUE(replaced.open(QIODevice::ReadOnly));
    EXPECT_EQ(replaced.readAll(), QByteArray("new revision"));
    // Covers both attempts: neither the refused placement nor the successful one may leave a
    // temporary file beside the target.
    EXPECT_EQ(QDir(folder.path()).entryList({ QStringLiteral("*.tmp") }, QDir::Files).size(), 0);
}
