/*
 * Shows the real dialog over a parent window, with fake services behind it, and checks what its
 * panel, footer and buttons do as the state changes. Every test calls open() first, because
 * state() and saveAs() work on the dialog it creates. Renders wait in m_fakes until the test
 * answers them, which lets a test hold the dialog in the middle of applying. The last test draws
 * the dialog in its main situations and saves the pictures to the gallery.
 */
#include "editing/perspective_editor/perspective_button.h"
#include "editing/perspective_editor/perspective_canvas.h"
#include "editing/perspective_editor/perspective_editor_body.h"
#include "editing/perspective_editor/perspective_editor_fixtures.h"
#include "editing/perspective_editor/perspective_editor_footer.h"
#include "editing/perspective_editor/perspective_editor_state.h"
#include "editing/perspective_editor/perspective_side_panel.h"
#include "editing/perspective_editor/viewer_perspective_editor.h"
#include "look/viewer_theme_scope.h"
#include "support/event_waits.h"
#include "support/gallery.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>

#include <gtest/gtest.h>

namespace korvane::testing {

namespace viewer_perspective_editor_test {
namespace {

const QString kGallery = QStringLiteral("perspective_editor");

MeasurementLine wideLine()
{
    return perspectiveLine(QStringLiteral("line-wide"), { 0.32, 0.62 }, { 0.8, 0.58 });
}

// Follows the left edge of the door drawn by roomPhotoPng(), from (0.3, 0.36) to (0.3, 0.82),
// except that it ends 0.01 further right.
MeasurementLine steepLine()
{
    return perspectiveLine(QStringLiteral("line-steep"), { 0.3, 0.36 }, { 0.31, 0.82 });
}

// The dialog over a window of its own, as the page shows it.
class PerspectiveEditorDialogTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { applyViewerTheme(*qApp); }

    // Returns while the dialog is still showing, so the test can go on working with it. The window
    // owns the dialog and deletes it at the end of the test; a test that opens another one deletes
    // the first itself, since m_editor keeps only the latest.
    ViewerPerspectiveEditor &open(MeasurementDocument document, QSize window = QSize(1280, 860))
    {
        m_window.resize(window);
        m_window.show();
        m_editor = new ViewerPerspectiveEditor(
            perspectiveInputs(std::move(document)), m_fakes.services(), {}, &m_window);
        m_editor->open();
        return *m_editor;
    }

    // Waits for the photo and the loupe's picture, then draws the dialog.
    void saveAs(const QString &name)
    {
        // A failed wait leaves only this helper, so no unfinished picture is saved, but the
        // calling test goes on.
        ASSERT_TRUE(runUntil([&] { return m_editor->canvas()->hasPicture(); }));
        ASSERT_TRUE(runUntil([&] { return !m_editor->state().fields().loupeImage.isNull(); }));
        saveGallery(*m_editor, name, kGallery);
    }

    PerspectiveEditorState &state() { return m_editor->state(); }

    FakeServices m_fakes;
    QWidget m_window;
    ViewerPerspectiveEditor *m_editor = nullptr;
};

} // namespace

TEST_F(PerspectiveEditorDialogTest, showsTheRowsOfTheAction)
{
    using Row = PerspectiveSidePanel::Row;
    struct Case
    {
        const char *name;
        std::vector<MeasurementLine> lines;
        std::vector<Row> shown;
        std::vector<Row> hidden;
    };
    // The lists need not name every row. The second case, for example, says nothing of the
    // suggestion, status and offset note rows.
    const Case cases[] = {
        { "correcting a photo without lines", {},
            { Row::modeRow, Row::instructionRow, Row::actionRow, Row::gridRow, Row::resetRow },
            { Row::edgeRow, Row::analysisRow, Row::alignCheckRow, Row::suggestionRow,
                Row::statusRow, Row::offsetNoteRow } },
        { "aligning lines", { wideLine() },
            { Row::edgeRow, Row::modeRow, Row::instructionRow, Row::actionRow, Row::resetRow },
            { Row::gridRow, Row::alignCheckRow, Row::analysisRow } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ViewerPerspectiveEditor &editor = open(documentWith(c.lines));
        for (Row row : c.shown) {
            EXPECT_TRUE(editor.panel()->isRowShown(row)) << int(row);
        }
        for (Row row : c.hidden) {
            EXPECT_FALSE(editor.panel()->isRowShown(row)) << int(row);
        }
        // The window and the fakes serve all the cases, so the dialog has to go before open() puts
        // the next one over the same window.
        delete m_editor;
    }
}

TEST_F(PerspectiveEditorDialogTest, offersTheAlignmentCheckboxOnlyWithLines)
{
    // A hidden line keeps the action at correcting the photo and still counts as a line of the
    // document. This shows that the checkbox depends on there being lines, not on there being one
    // to align.
    MeasurementLine hidden = wideLine();
    hidden.isVisible = false; // a line, but none to align
    for (const bool withLine : { false, true }) {
        SCOPED_TRACE(withLine);
        ViewerPerspectiveEditor &editor =
            open(withLine ? documentWith({ hidden }) : documentWith({}));
        ASSERT_EQ(state().fields().action, ViewerPerspectiveAction::correctPhoto);
        EXPECT_EQ(editor.panel()->isRowShown(PerspectiveSidePanel::alignCheckRow), withLine);
        EXPECT_TRUE(state().fields().alignBeforeCorrection) << "its value stays as it was";
        delete m_editor;
    }
}

TEST_F(PerspectiveEditorDialogTest, theFooterKeepsTheRecordedSize)
{
    ViewerPerspectiveEditor &editor = open(documentWith({}));
    EXPECT_EQ(editor.footer()->sizeLabel()->text(), QStringLiteral("4000 × 3000 px"));
    editor.canvas()->viewSwitch();
    state().showPreview();
    // The preview is 140 by 105, so the label would change if it took its size from the picture on
    // show instead of the recorded one.
    m_fakes.renderer->calls[0].succeed(renderOf(140, 105));
    settleEvents();
    ASSERT_TRUE(state().fields().showingPreview);
    EXPECT_EQ(editor.footer()->sizeLabel()->text(), QStringLiteral("4000 × 3000 px"));
    EXPECT_EQ(editor.footer()->applyButton()->text(), QStringLiteral("Uporabi"));
}

TEST_F(PerspectiveEditorDialogTest, closesOnlyThroughItsButtonsAndNeverWhileApplying)
{
    ViewerPerspectiveEditor &editor = open(documentWith({}));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Neither Escape nor a direct reject() may close the dialog, even when nothing is running.
    QApplication::sendEvent(&editor, &escape);
    editor.reject();
    EXPECT_TRUE(editor.isVisible());

    // Correcting the photo needs a full render, which stays unanswered here and so keeps the
    // dialog applying through the checks that follow.
    editor.footer()->applyButton()->click();
    ASSERT_TRUE(state().fields().applying);
    EXPECT_FALSE(editor.closeButton()->isEnabled());
    EXPECT_FALSE(editor.footer()->cancelButton()->isEnabled());
    editor.requestClose();
    EXPECT_TRUE(editor.isVisible());

    // A failure has to free the buttons again. This is a plain standard exception, not the
    // FormatException used in the state's tests.
    m_fakes.renderer->calls[0].fail(std::make_exception_ptr(std::runtime_error("out of memory")));
    settleEvents();
    EXPECT_TRUE(editor.closeButton()->isEnabled());
    editor.footer()->cancelButton()->click();
    EXPECT_FALSE(editor.isVisible());
    EXPECT_FALSE(editor.result());
    EXPECT_EQ(editor.result(), std::nullopt);
}

TEST_F(PerspectiveEditorDialogTest, finishesWithTheFullRender)
{
    ViewerPerspectiveEditor &editor = open(documentWith({}));
    state().moveCorner(1, { 0.9, 0.1 });
    editor.footer()->applyButton()->click();
    // Here the result takes its size from the render, 360 by 300, not from the recorded 4000 by
    // 3000 that an alignment returns.
    m_fakes.renderer->calls[0].succeed(renderOf(360, 300));
    settleEvents();
    EXPECT_FALSE(editor.isVisible());
    ASSERT_TRUE(editor.result());
    EXPECT_EQ(editor.result()->action, ViewerPerspectiveAction::correctPhoto);
    EXPECT_EQ(editor.result()->width, 360);
    // Shows that corner 1, moved above, is the top right one.
    EXPECT_EQ(editor.result()->correction.topRight, (NormalizedPoint{ 0.9, 0.1 }));
}

TEST_F(PerspectiveEditorDialogTest, gallery)
{
    {
        open(documentWith({ wideLine(), steepLine() }));
        // With lines that can be aligned the dialog opens on aligning, so the action has to be
        // switched first.
        state().setAction(ViewerPerspectiveAction::correctPhoto);
        // The four corners are those of the wall that roomPhotoPng() draws, so the grid lies
        // exactly on it.
        state().moveCorner(0, { 0.12, 0.14 });
        state().moveCorner(1, { 0.9, 0.05 });
        state().moveCorner(2, { 0.95, 0.92 });
        state().moveCorner(3, { 0.08, 0.8 });
        saveAs(QStringLiteral("correct_photo_corners_grid"));

        state().showPreview();
        m_fakes.renderer->calls[0].succeed(renderOf(700, 540));
        settleEvents();
        saveAs(QStringLiteral("correct_photo_preview"));
        state().showCorners();
        state().setActiveIndex(1);
        saveAs(QStringLiteral("loupe"));
        // The analysis is never answered, so the busy cover is still there when the picture is
        // saved.
        state().runAuto();
        saveAs(QStringLiteral("busy_cover"));
        delete m_editor;
    }
    {
        open(documentWith({ wideLine(), steepLine() }));
        // One click of the two a guide needs, which leaves the first point pending.
        state().placeGuidePoint({ 0.3, 0.36 });
        saveAs(QStringLiteral("align_lines_pending_click"));
        delete m_editor;
    }
    {
        // At 700 pixels the window is too narrow for the wide layout.
        ViewerPerspectiveEditor &editor = open(documentWith({ wideLine() }), QSize(700, 860));
        EXPECT_FALSE(editor.body()->isWide());
        saveAs(QStringLiteral("narrow_layout"));
        delete m_editor;
    }
}

} // namespace viewer_perspective_editor_test

} // namespace korvane::testing
