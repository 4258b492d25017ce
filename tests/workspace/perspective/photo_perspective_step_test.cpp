// The perspective step of the shown photo: what stops it, the editor's request, a result
// dropped when the document moved on, alignment with and without changes, the corrected
// photo installed with its re-projected document, and failures in the status line.

#include "editing/edit_controller.h"
#include "workspace/perspective/photo_perspective_step.h"

#include "base/failure.h"
#include "shell/error_message.h"
#include "support/event_waits.h"

#include <QPromise>

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::testing;

namespace {

// Sixty-four hex digits, the length of a SHA-256 digest. The corrected photo further down uses
// sixty-four times "b", so the two photos can be told apart.
const QString kPhotoSha256 = QString(64, QLatin1Char('a'));

// Answers the editor with a result the test finishes, so that the page can change meanwhile.
class ScriptedEditor : public PerspectiveEditorLauncher
{
public:
    // Each opening gets a fresh promise, so one test can run the step several times. It is started
    // but not finished, which keeps the step waiting until answer is called.
    QFuture<std::optional<ViewerPerspectiveEditResult>> open(
        const PerspectiveEditorRequest &request, QWidget *) override
    {
        requests << request;
        promise = std::make_unique<QPromise<std::optional<ViewerPerspectiveEditResult>>>();
        promise->start();
        return promise->future();
    }
    // Valid only after open, as there is no promise before that. Finishing the promise is what
    // lets the waiting step go on.
    void answer(const std::optional<ViewerPerspectiveEditResult> &result)
    {
        promise->addResult(result);
        promise->finish();
    }

    QList<PerspectiveEditorRequest> requests;
    // Null until the editor is first opened, which answerAndWait uses to check that it was.
    std::unique_ptr<QPromise<std::optional<ViewerPerspectiveEditResult>>> promise;
};

// A page whose state lies in public members, so a test can set a condition directly and read back
// what the step did.
class FakePage : public PerspectiveEditPage
{
public:
    FakePage()
    {
        auto shown = std::make_shared<ViewerProjectPackage>();
        capture.capture.id = QStringLiteral("c1");
        capture.capture.imageWidth = 4000;
        capture.capture.imageHeight = 3000;
        // The package gets its own copy of the capture, so changing the selected capture later
        // leaves the package as it was.
        shown->captures = { capture };
        shownPackage = shown;
        // The editor's document, id and photo size agree with the capture above; the tests start
        // from this matching state.
        editor = std::make_shared<ViewerEditController>(
            MeasurementDocument::createEmpty(
                QStringLiteral("c1"), Instant::fromMilliseconds(1700000000000)),
            kPhotoSha256, 4000, 3000);
    }

    bool requireEditAccess() override { return gateAllows; }
    bool isMounted() const override { return mounted; }
    bool isBusy() const override { return busy; }
    void setBusy(bool value) override { busy = value; }
    void setStatus(const QString &text, bool isError) override
    {
        status = text;
        statusIsError = isError;
    }
    QWidget *dialogParent() const override { return nullptr; }
    PagePackage package() const override { return shownPackage; }
    std::optional<ViewerCapture> selectedCapture() const override { return selected; }
    // Null once a test has reset the editor, which is one of the states in which the step must not
    // start.
    ViewerEditController *activeEditor() override { return editor.get(); }
    std::optional<QByteArray> loadedPhoto() const override { return photo; }
    QSet<QString> hiddenLineIds(const QString &) const override { return hidden; }
    bool showsMeasurementUnits() const override { return false; }
    // Checks for an editor first, because a page without one is among the tested cases.
    bool hasDirtyEdits() const override { return editor && editor->isDirty(); }
    // Only counts the calls, so a test can tell whether publishing was asked for and how often.
    void scheduleAutomaticCloudPublish() override { ++publishes; }

    bool gateAllows = true;
    bool mounted = true;
    bool busy = false;
    // Starting text. Tests that expect no message compare against it, as any report from the step
    // would replace it.
    QString status = QStringLiteral("Pripravljen");
    bool statusIsError = false;
    ViewerCapture capture;
    std::optional<ViewerCapture> selected = capture;
    PagePackage shownPackage;
    std::shared_ptr<ViewerEditController> editor;
    std::optional<QByteArray> photo = QByteArray("jpeg bytes");
    QSet<QString> hidden;
    int publishes = 0;
};

// Draws one line and returns its id.
QString drawLine(ViewerEditController &editor)
{
    // The tool is chosen first, then the draft is begun, moved and committed. The line runs from
    // (0.2, 0.2) to (0.6, 0.25), so it is slightly tilted.
    editor.setTool(ViewerEditorTool::line);
    editor.beginLineDraft(NormalizedPoint{ 0.2, 0.2 });
    editor.updateLineDraft(NormalizedPoint{ 0.6, 0.25 });
    editor.commitLineDraft();
    // The committed line is appended to the document, so the last one is the line just drawn.
    return editor.document().lines.back().id;
}

class PhotoPerspectiveStepTest : public ::testing::Test
{
protected:
    // The page copies its selection from the capture before its constructor body fills that in.
    // Assigning it again gives the selection the id c1 and the size 4000 by 3000.
    PhotoPerspectiveStepTest() { page.selected = page.capture; }

    // Finishes the open editor and waits for the step to end. A failed ASSERT leaves only this
    // helper, so the test's own checks still run afterwards.
    void answerAndWait(const std::optional<ViewerPerspectiveEditResult> &result)
    {
        ASSERT_TRUE(editor->promise);
        editor->answer(result);
        // The step goes on after the answer through the event loop, and clearing busy marks its
        // end.
        ASSERT_TRUE(runUntil([&] { return !page.busy; }));
    }

    // An alignment result carries just the document; the photo bytes and size stay at their
    // defaults.
    ViewerPerspectiveEditResult alignment(const MeasurementDocument &document) const
    {
        ViewerPerspectiveEditResult result;
        result.action = ViewerPerspectiveAction::alignKorvanes;
        result.document = document;
        return result;
    }

    // The step keeps using the page and the editor, so both are declared before it and outlive it.
    FakePage page;
    std::shared_ptr<ScriptedEditor> editor = std::make_shared<ScriptedEditor>();
    PhotoPerspectiveStep step{ page, editor };
};

} // namespace

TEST_F(PhotoPerspectiveStepTest, NothingOpensWhenTheStepCannotStart)
{
    // Each entry changes one thing on a page of its own, so no change carries over into the next
    // round.
    const std::function<void(FakePage &)> blockers[] = {
        [](FakePage &p) { p.gateAllows = false; },
        [](FakePage &p) { p.busy = true; },
        [](FakePage &p) { p.selected.reset(); },
        [](FakePage &p) { p.shownPackage = nullptr; },
        [](FakePage &p) { p.editor = nullptr; },
        [](FakePage &p) { p.photo.reset(); },
    };
    for (const auto &block : blockers) {
        FakePage blocked;
        block(blocked);
        // Read after the change, because one entry sets busy itself. A refused step must leave
        // that true and must not turn the others busy.
        const bool wasBusy = blocked.busy;
        auto scripted = std::make_shared<ScriptedEditor>();
        PhotoPerspectiveStep refused(blocked, scripted);
        refused.editPhotoPerspective();
        EXPECT_TRUE(scripted->requests.isEmpty());
        EXPECT_EQ(blocked.busy, wasBusy);
    }
}

TEST_F(PhotoPerspectiveStepTest, TheEditorOpensOnTheShownPhotoAndLeavingItOnlyClearsBusy)
{
    const QString lineId = drawLine(*page.editor);
    page.hidden = { QStringLiteral("skrita") };
    // A copy, not a reference, so it still holds the old state if the editor's document changes.
    const MeasurementDocument before = page.editor->document();
    step.editPhotoPerspective();
    // Busy is already set while the editor is open, before any answer has come.
    EXPECT_TRUE(page.busy);
    ASSERT_EQ(editor->requests.size(), 1);
    const PerspectiveEditorRequest &request = editor->requests.first();
    EXPECT_EQ(request.imageWidth, 4000);
    EXPECT_EQ(request.imageHeight, 3000);
    // The line just drawn is still selected in the controller, and the request passes that
    // selection on.
    EXPECT_EQ(request.selectedLineId, std::optional<QString>(lineId));
    EXPECT_EQ(request.hiddenLineIds, page.hidden);
    EXPECT_FALSE(request.showMeasurementUnits);
    EXPECT_EQ(request.photoBytes, QByteArray("jpeg bytes"));

    // An empty result means that the user left the editor without applying anything.
    answerAndWait(std::nullopt);
    EXPECT_EQ(page.status, QStringLiteral("Pripravljen"));
    EXPECT_EQ(page.editor->document(), before);
    EXPECT_EQ(page.publishes, 1); // the drawn line is still waiting to be published
}

TEST_F(PhotoPerspectiveStepTest, AlignmentReportsWhetherAnyLineFollowedTheEdge)
{
    drawLine(*page.editor);
    MeasurementDocument moved = page.editor->document();
    // Lifts the end from 0.25 to 0.2, the height of the start, so the line becomes level.
    moved.lines.back().end = NormalizedPoint{ 0.6, 0.2 };
    const struct
    {
        const char *name;
        bool changes;
        QString status;
        bool isError;
    } cases[] = {
        { "unchanged", false,
            QStringLiteral("Ni sprememb za poravnavo. Izberi črto in označi rob na fotografiji."),
            true },
        { "aligned", true,
            QStringLiteral("Kotirne črte sledijo izbranemu robu. Merjene vrednosti so ohranjene."),
            false },
    };
    // Both rounds share one page. The unchanged round leaves the document alone, so the moved copy
    // made before the loop still fits it in the second round.
    for (const auto &c : cases) {
        const MeasurementDocument document = c.changes ? moved : page.editor->document();
        step.editPhotoPerspective();
        answerAndWait(alignment(document));
        EXPECT_EQ(page.status, c.status) << c.name;
        // An alignment that changes nothing is reported as an error, with a hint on what to do,
        // rather than passed over silently.
        EXPECT_EQ(page.statusIsError, c.isError) << c.name;
    }
    EXPECT_EQ(page.editor->document().lines.back().end, (NormalizedPoint{ 0.6, 0.2 }));
}

TEST_F(PhotoPerspectiveStepTest, AResultForAnEarlierStateIsDropped)
{
    const struct
    {
        const char *name;
        std::function<void(FakePage &)> change;
    } cases[] = {
        { "document revised", [](FakePage &p) { drawLine(*p.editor); } },
        { "another capture", [](FakePage &p) { p.selected->capture.id = QStringLiteral("c2"); } },
        { "package replaced",
            [](FakePage &p) {
                // The new package has equal contents but is another object. The step must
                // therefore notice the replacement by identity and not by comparing values.
                p.shownPackage = std::make_shared<ViewerProjectPackage>(*p.shownPackage);
            } },
    };
    for (const auto &c : cases) {
        FakePage changed;
        const QString lineId = drawLine(*changed.editor);
        MeasurementDocument moved = changed.editor->document();
        moved.lines.back().end = NormalizedPoint{ 0.6, 0.2 };
        auto scripted = std::make_shared<ScriptedEditor>();
        PhotoPerspectiveStep run(changed, scripted);
        run.editPhotoPerspective();
        // The change falls between opening the editor and its answer, the only time in which a
        // result can become out of date.
        c.change(changed);
        // Taken after the change, so a second line drawn there counts as the state to keep and
        // only the late result could alter it.
        const MeasurementDocument before = changed.editor->document();
        scripted->answer(alignment(moved));
        // Busy has to be cleared for a dropped result too, or the page would stay locked.
        ASSERT_TRUE(runUntil([&] { return !changed.busy; })) << c.name;
        EXPECT_EQ(changed.editor->document(), before) << c.name;
        EXPECT_EQ(changed.status, QStringLiteral("Pripravljen")) << c.name;
        Q_UNUSED(lineId);
    }
}

TEST_F(PhotoPerspectiveStepTest, ACorrectedPhotoIsInstalledWithItsDocument)
{
    ViewerPhotoEdit prepared;
    prepared.capture = page.capture;
    // A different digest from the original photo's, so the check on the installed edit can tell
    // which capture was taken.
    prepared.capture.sha256 = QString(64, QLatin1Char('b'));
    prepared.pngBytes = QByteArray("png");
    int preparations = 0;
    // Stands in for the real preparation, so the bytes need not be a valid PNG. It checks that the
    // editor's output arrives unchanged and returns a finished edit at once.
    step.setPreparer([&](const ViewerProjectPackage &, const ViewerCapture &capture,
                         const QByteArray &png, int width, int height,
                         const PhotoPerspectiveCorrection &, const MeasurementDocument &) {
        ++preparations;
        EXPECT_EQ(capture.capture.id, QStringLiteral("c1"));
        EXPECT_EQ(png, QByteArray("png"));
        EXPECT_EQ(width, 3200);
        EXPECT_EQ(height, 2400);
        return QtFuture::makeReadyFuture(prepared);
    });
    ViewerPerspectiveEditResult result;
    result.action = ViewerPerspectiveAction::correctPhoto;
    result.correction.topLeft = NormalizedPoint{ 0.1, 0.1 };
    result.correction.topRight = NormalizedPoint{ 0.9, 0.05 };
    result.correction.bottomRight = NormalizedPoint{ 0.95, 0.95 };
    result.correction.bottomLeft = NormalizedPoint{ 0.05, 0.9 };
    result.pngBytes = QByteArray("png");
    // Smaller than the original 4000 by 3000, so passing on the old size by mistake would fail the
    // checks in the preparer.
    result.width = 3200;
    result.height = 2400;
    result.document = page.editor->document();

    step.editPhotoPerspective();
    answerAndWait(result);
    EXPECT_EQ(preparations, 1);
    EXPECT_EQ(page.status, QStringLiteral("Pripravljen"));
    ASSERT_TRUE(page.editor->photoEdit());
    EXPECT_EQ(page.editor->photoEdit()->capture.sha256, prepared.capture.sha256);
    // The bytes from before the correction stay available in the controller next to the corrected
    // photo.
    EXPECT_EQ(
        page.editor->uncorrectedPhotoBytes(), std::optional<QByteArray>(QByteArray("jpeg bytes")));
    // The correction goes into the list of changes under its own label, as its first entry here
    // because nothing was drawn before.
    EXPECT_EQ(page.editor->changes().first().label,
        QStringLiteral("Popravljena perspektiva fotografije"));
    // One correction asks for publishing once, although it installs both a photo and a document.
    EXPECT_EQ(page.publishes, 1);
}

TEST_F(PhotoPerspectiveStepTest, FailuresAreReportedAndChangeNothing)
{
    const QString failure = QStringLiteral("Dimenzije popravljene fotografije niso veljavne.");
    // The error arrives inside the returned future instead of being thrown by the call, so the
    // step has to handle it when it reads the result.
    step.setPreparer(
        [&](const ViewerProjectPackage &, const ViewerCapture &, const QByteArray &, int, int,
            const PhotoPerspectiveCorrection &, const MeasurementDocument &) {
            return QtFuture::makeExceptionalFuture<ViewerPhotoEdit>(
                std::make_exception_ptr(FormatException(failure)));
        });
    // No action is set, so the default one must lead to the preparer: the expected message can
    // come only from there.
    ViewerPerspectiveEditResult result;
    result.document = page.editor->document();
    const MeasurementDocument before = page.editor->document();
    step.editPhotoPerspective();
    answerAndWait(result);
    // The status joins a fixed opening to the text made from the error, built here with the same
    // helper so that its wording is not repeated.
    EXPECT_EQ(page.status,
        QStringLiteral("Perspektive ni bilo mogoče uporabiti: ")
            + viewerErrorMessage(FormatException(failure)));
    EXPECT_TRUE(page.statusIsError);
    EXPECT_EQ(page.editor->document(), before);
    // Neither the document nor the photo may change when preparation fails; installing only one
    // would leave them out of step.
    EXPECT_FALSE(page.editor->photoEdit());
}
