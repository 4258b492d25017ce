/*
 * Drives the real placement dialogs as a user would: a request returns a future, the test finds
 * the dialog that opened, fills or presses its widgets and then reads the future. Adding, pressing
 * Enter or clicking a photo row gives a value, while cancelling or rejecting gives an empty
 * optional. Widgets are found by object name, so these names are part of what the tests hold
 * fixed. The last test renders the three dialogs for the gallery and makes no expectations of its
 * own.
 */
#include "workspace/placement/floor_plan_photo_chooser.h"
#include "workspace/placement/marker_placement_dialog.h"
#include "workspace/placement/placement_dialogs.h"
#include "workspace/placement/text_placement_dialog.h"

#include "look/viewer_dropdown_button_form_field.h"
#include "look/viewer_theme_scope.h"
#include "support/event_waits.h"
#include "support/gallery.h"
#include "workspace/fake_workspace_page.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace Qt::StringLiterals;
using namespace korvane::testing;

const QString kFolder = u"workspace-placement"_s;

class PlacementDialogsTest : public ::testing::Test
{
protected:
    // The theme is applied to the application object, so once per suite is enough; it needs the
    // QApplication to exist already.
    static void SetUpTestSuite() { applyViewerTheme(*qApp); }

    void SetUp() override
    {
        window.resize(1000, 760);
        window.show();
    }

    // Runs the event loop until the future finishes or the limit is reached. An unfinished future
    // gives std::nullopt, because calling result() on it would block the test for good.
    template <typename T>
    static std::optional<T> resultOf(QFuture<std::optional<T>> future)
    {
        runUntil([&future] { return future.isFinished(); }, 2000);
        return future.isFinished() ? future.result() : std::nullopt;
    }

    // The request functions return only a future, so the dialog has to be looked for among the
    // top-level widgets. Invisible ones are skipped, which keeps a closed dialog from an earlier
    // request in the same test from being found again. The result is null when none appears in
    // time, so callers assert it before use.
    template <typename Dialog>
    static Dialog *openDialog()
    {
        Dialog *dialog = nullptr;
        runUntil(
            [&dialog] {
                for (QWidget *widget : QApplication::topLevelWidgets()) {
                    if (auto *found = dynamic_cast<Dialog *>(widget); found && found->isVisible()) {
                        dialog = found;
                    }
                }
                return dialog != nullptr;
            },
            2000);
        return dialog;
    }

    // A failed ASSERT in here leaves only this function, not the calling test; the failure is
    // recorded and the test goes on.
    static void press(QDialog &dialog, const QString &key)
    {
        auto *button = dialog.findChild<QPushButton *>(key);
        ASSERT_TRUE(button) << key.toStdString();
        button->click();
    }

    QWidget window;
    PlacementDialogs dialogs;
};

TEST_F(PlacementDialogsTest, TheMarkerDialogOffersEverySymbolButThePhotoLink)
{
    MarkerPlacementDialog dialog(&window);
    EXPECT_EQ(dialog.placement(), MarkerPlacement{}); // empty texts, a point with a pin
    EXPECT_EQ(dialog.labelField()->maxLength(), 50);
    // 900 characters go in and 800 remain, so the note field itself cuts text that is set from
    // code and not only what is typed.
    dialog.noteField()->setPlainText(QString(900, u'x'));
    EXPECT_EQ(dialog.noteField()->toPlainText().size(), 800);

    // Index -1 means that the list has no entry for the value, which is how the left-out photo
    // link shows up. The other rows pin the order of the entries at the start and at position 17.
    const QList<std::pair<SketchMarkerSymbol, int>> symbols = { { SketchMarkerSymbol::pin, 0 },
        { SketchMarkerSymbol::note, 1 }, { SketchMarkerSymbol::window, 17 },
        { SketchMarkerSymbol::photoLink, -1 } };
    for (const auto &[symbol, index] : symbols) {
        dialog.symbolField()->setInitialValue(int(symbol));
        EXPECT_EQ(dialog.symbolField()->selectedIndex(), index) << int(symbol);
    }
    dialog.kindField()->setInitialValue(int(SketchMarkerKind::warning));
    EXPECT_EQ(dialog.kindField()->selectedIndex(), 1);
}

TEST_F(PlacementDialogsTest, TheMarkerDialogGivesItsFieldsOnlyWhenAdded)
{
    QFuture<std::optional<MarkerPlacement>> added = dialogs.askMarker(&window);
    MarkerPlacementDialog *dialog = openDialog<MarkerPlacementDialog>();
    ASSERT_TRUE(dialog);
    dialog->labelField()->setText(u"Omarica"_s);
    press(*dialog, u"marker-placement-add"_s);
    const std::optional<MarkerPlacement> placement = resultOf(added);
    ASSERT_TRUE(placement);
    EXPECT_EQ(placement->label, u"Omarica"_s);
    // The test sets only the label, so the pin shows that an untouched symbol field hands over its
    // default.
    EXPECT_EQ(placement->symbol, SketchMarkerSymbol::pin);

    // A second request on the same PlacementDialogs must open a new dialog and finish its own
    // future, separate from the one that was already answered.
    QFuture<std::optional<MarkerPlacement>> cancelled = dialogs.askMarker(&window);
    dialog = openDialog<MarkerPlacementDialog>();
    ASSERT_TRUE(dialog);
    press(*dialog, u"marker-placement-cancel"_s);
    EXPECT_FALSE(resultOf(cancelled));
}

TEST_F(PlacementDialogsTest, EnterInTheTextFieldAddsTheText)
{
    QFuture<std::optional<QString>> entered = dialogs.askText(&window);
    TextPlacementDialog *dialog = openDialog<TextPlacementDialog>();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->textField()->maxLength(), 120);
    dialog->textField()->setText(u"Okno"_s);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Sent straight to the field, so the test doesn't depend on the window having keyboard focus.
    QCoreApplication::sendEvent(dialog->textField(), &enter);
    EXPECT_EQ(resultOf(entered), u"Okno"_s);

    QFuture<std::optional<QString>> cancelled = dialogs.askText(&window);
    dialog = openDialog<TextPlacementDialog>();
    ASSERT_TRUE(dialog);
    // The field is filled before cancelling, so the empty result shows that cancelling drops the
    // text, not that there was none.
    dialog->textField()->setText(u"Okno"_s);
    press(*dialog, u"text-placement-cancel"_s);
    EXPECT_FALSE(resultOf(cancelled));
}

TEST_F(PlacementDialogsTest, AClickOnAPhotoRowChoosesThatPhoto)
{
    const QList<ViewerCapture> photos = { captureOf(u"one"_s), captureOf(u"two"_s) };
    QFuture<std::optional<ViewerCapture>> chosen = dialogs.choosePhoto(&window, u"K1"_s, photos);
    FloorPlanPhotoChooser *dialog = openDialog<FloorPlanPhotoChooser>();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->options().title, u"Fotografije · K1"_s);
    // The row's object name ends in the capture id, so "two" picks the second photo. Choosing the
    // second one also shows that the result isn't simply the first in the list.
    press(*dialog, u"viewer-measurement-photo-two"_s);
    const std::optional<ViewerCapture> photo = resultOf(chosen);
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->capture.id, u"two"_s);

    QFuture<std::optional<ViewerCapture>> closed = dialogs.choosePhoto(&window, u"K1"_s, photos);
    dialog = openDialog<FloorPlanPhotoChooser>();
    ASSERT_TRUE(dialog);
    dialog->reject();
    EXPECT_FALSE(resultOf(closed));
}

TEST_F(PlacementDialogsTest, Gallery)
{
    MarkerPlacementDialog marker(&window);
    marker.show();
    // The condition is never true, so this runs the event loop for the whole interval and lets the
    // dialog lay out and paint before it is saved.
    runUntil([] { return false; }, 50);
    saveGallery(marker, u"marker-dialog"_s, kFolder);

    TextPlacementDialog text(&window);
    text.textField()->setText(u"Vlaga ob oknu"_s);
    text.show();
    runUntil([] { return false; }, 50);
    saveGallery(text, u"text-dialog"_s, kFolder);

    QList<ViewerCapture> photos;
    for (const QString &name : { u"Kuhinja 1"_s, u"Kuhinja 2"_s, u"Dnevna soba"_s }) {
        ViewerCapture photo = captureOf(name);
        photo.capture.photoName = name;
        photos.append(photo);
    }
    FloorPlanPhotoChooser chooser(u"K1"_s, photos, &window);
    chooser.show();
    runUntil([] { return false; }, 50);
    saveGallery(chooser, u"photo-chooser"_s, kFolder);
}

} // namespace
} // namespace korvane
