/*
 * Shows the real import dialogs, works them through their buttons and fields, and checks the
 * result they leave behind. Along the way each shown dialog is saved as a picture for the gallery,
 * and the last test saves a rendered DXF drawing there. The dialogs are shown without exec(), so a
 * test can click and read on the same thread without a nested event loop.
 */
#include "workspace/imports/import_dialogs.h"

#include "floorplans/import/dxf_rendering.h"
#include "floorplans/import/dxf_sample_drawings.h"
#include "look/viewer_theme_scope.h"
#include "support/event_waits.h"
#include "support/gallery.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace korvane {
namespace {

const QString galleryFolder = QStringLiteral("imports");

class ImportDialogs : public ::testing::Test
{
protected:
    // The theme belongs to the application, so setting it once before the first test covers the
    // whole suite.
    static void SetUpTestSuite() { applyViewerTheme(*qApp); }

    ImportDialogs()
    {
        // Gives the dialogs a visible parent of a fixed size, so that their pictures don't depend
        // on the desktop.
        window.resize(1000, 720);
        window.show();
    }

    void show(QDialog &dialog, const QString &name)
    {
        dialog.show();
        // The condition is never true, so this handles events until the limit of 50 is reached.
        // The dialog is laid out and painted in that time; without it the picture could show an
        // unfinished dialog.
        testing::runUntil([] { return false; }, 50);
        testing::saveGallery(dialog, name, galleryFolder);
    }

    QWidget window;
};

TEST_F(ImportDialogs, ChoiceRowsCloseWithTheirRow)
{
    const QList<PhotoSpaceChoice> spaces = {
        { QStringLiteral("s1"), QStringLiteral("Dnevna soba"), QStringLiteral("Pritličje") },
        { QStringLiteral("s2"), QStringLiteral("Kuhinja"), QStringLiteral("Pritličje") },
        { QStringLiteral("s3"), QStringLiteral("Spalnica"), QStringLiteral("Nadstropje") },
    };
    // The parent window owns the dialog, so it is also freed when a failed assertion leaves the
    // test before the delete below.
    ImportChoiceDialog *dialog = createPhotoSpaceDialog(spaces, QStringLiteral("s2"), &window);
    EXPECT_LE(dialog->options().maxWidth, 620);
    show(*dialog, QStringLiteral("dodaj-fotografijo-v-prostor"));
    auto *row = dialog->findChild<QPushButton *>(QStringLiteral("viewer-photo-space-s3"));
    ASSERT_TRUE(row);
    row->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // Rows count from 0, so s3 is row 2. The preselected s2 would have given 1.
    EXPECT_EQ(dialog->chosenRow(), 2);
    delete dialog;
}

TEST_F(ImportDialogs, FloorPlanSpacesAndLevels)
{
    KorvaneSpace kitchen;
    kitchen.id = QStringLiteral("s1");
    kitchen.name = QStringLiteral("Kuhinja");
    KorvaneSpace bath;
    bath.id = QStringLiteral("s2");
    bath.name = QStringLiteral("Kopalnica");
    std::unique_ptr<ImportChoiceDialog> spaces(
        createFloorPlanSpaceDialog({ kitchen, bath }, &window));
    show(*spaces, QStringLiteral("prostor-za-tloris"));

    std::unique_ptr<ImportChoiceDialog> levels(
        createFloorLevelDialog({ { QStringLiteral("l0"), QStringLiteral("Pritličje"), 0 },
                                   { QStringLiteral("l1"), QStringLiteral("1. nadstropje"), 1 } },
            &window));
    show(*levels, QStringLiteral("izberi-etazo-tlorisa"));
    auto *addLevel = levels->findChild<QPushButton *>(QStringLiteral("viewer-floor-level-new"));
    ASSERT_TRUE(addLevel);
    addLevel->click();
    // The button for a new level comes after the levels: with two levels in rows 0 and 1 its row
    // is 2, equal to the number of levels.
    EXPECT_EQ(levels->chosenRow(), 2);
}

TEST_F(ImportDialogs, ALevelNameHoldsSixtyCharacters)
{
    FloorLevelNameDialog dialog(&window);
    show(dialog, QStringLiteral("nova-etaza"));
    EXPECT_EQ(dialog.field()->maxLength(), 60);
    dialog.field()->setText(QStringLiteral("Klet"));
    // Sends the signal directly instead of a key press, which would depend on the field having
    // keyboard focus.
    Q_EMIT dialog.field()->returnPressed();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.name(), QStringLiteral("Klet"));
}

TEST_F(ImportDialogs, APdfPageOutsideTheDocumentKeepsTheDialogOpen)
{
    PdfPageDialog dialog(1, 5, &window);
    show(dialog, QStringLiteral("izberi-stran-pdf-ja"));
    // With 5 pages, 7 is too high, 0 is too low and an empty field is no number. None of them may
    // close the dialog.
    for (const QString &text : { QStringLiteral("7"), QStringLiteral("0"), QString() }) {
        dialog.field()->setText(text);
        dialog.confirm();
        EXPECT_TRUE(dialog.isVisible()) << text.toStdString();
    }
    // The same dialog is used on, which shows that a rejected entry doesn't block a later valid
    // one.
    dialog.field()->setText(QStringLiteral("3"));
    dialog.confirm();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.page(), 3);
}

// Expects nothing of the picture. It fails only if parsing or rendering throws, and otherwise
// leaves the drawing to be looked at.
TEST_F(ImportDialogs, RenderedDrawing)
{
    const QByteArray text = testing::dxfSampleDrawings().first().second;
    const PngImage png = renderDxfDrawing(parseDxfDrawing(text));
    testing::saveGalleryImage(
        QImage::fromData(png.bytes, "PNG"), QStringLiteral("dxf-tloris"), galleryFolder);
}

} // namespace
} // namespace korvane
