/*
 * Checks the modal dialog's layout, its close button and its optional parts. Each test fills an
 * options struct, builds a dialog over a parent window, and then reads the geometry, looks up
 * child widgets by object name or clicks the close button. Sizes come either from showing the
 * dialog, which then takes the window's size, or from resizing it directly when it is never shown.
 * The last test saves a wide and a narrow sample as pictures.
 */
#include "support/gallery.h"

#include "look/viewer_brand.h"
#include "look/viewer_modal_dialog.h"
#include "look/viewer_style.h"
#include "look/viewer_tarnel_backdrop.h"
#include "look/viewer_tarnel_surface.h"
#include "look/viewer_theme_scope.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace korvane {
namespace {

class ViewerModalDialogTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { applyViewerTheme(*qApp); }
};

// The label has no parent when it is returned. Each caller hands it to one dialog through the
// options, so every dialog needs a label of its own.
QLabel *bodyText(const QString &text)
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    return label;
}

TEST_F(ViewerModalDialogTest, MarginsSwitchAt540)
{
    struct Case
    {
        int windowWidth;
        QSize margins;
        // Compared with the left content margin of the layout on the action row's parent widget.
        int headerLeft;
    };
    // The two widths lie on either side of the switch: 539 still gets the narrow margins, 540
    // already the wide ones.
    const Case cases[] = { { 539, QSize(12, 16), 16 }, { 540, QSize(24, 28), 24 } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.windowWidth);
        QWidget window;
        window.resize(c.windowWidth, 500);
        ViewerModalDialog::Options options;
        options.title = QStringLiteral("Naslov");
        options.body = bodyText(QStringLiteral("Vsebina"));
        // An action is needed here because the margin check below starts from the action row,
        // which is not created when there are no actions.
        options.actions = { new QPushButton(QStringLiteral("V redu")) };
        ViewerModalDialog dialog(options, &window);
        window.show();
        dialog.show(); // takes the window's size
        QApplication::processEvents();
        EXPECT_EQ(dialog.width(), c.windowWidth);
        EXPECT_EQ(dialog.windowMargins(), c.margins);
        // The margin is only a lower bound, as the frame may start further in.
        EXPECT_GE(dialog.frameRect().left(), c.margins.width());
        EXPECT_EQ(dialog.frame()
                      ->findChild<QWidget *>(QStringLiteral("viewer-modal-actions"))
                      ->parentWidget()
                      ->layout()
                      ->contentsMargins()
                      .left(),
            c.headerLeft);
    }
}

TEST_F(ViewerModalDialogTest, CloseButtonRunsOnCloseInsteadOfClosing)
{
    QWidget window;
    window.resize(700, 500);
    int closes = 0;
    ViewerModalDialog::Options options;
    options.title = QStringLiteral("Naslov");
    options.body = bodyText(QStringLiteral("Vsebina"));
    // The counter is captured by reference, so it is declared before the dialog and outlives it.
    options.onClose = [&closes] { ++closes; };
    ViewerModalDialog dialog(options, &window);
    window.show();
    // Unlike exec(), open() returns at once, which lets the test go on to click the button.
    dialog.open();
    ASSERT_TRUE(dialog.isVisible());
    dialog.closeButton()->click();
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(dialog.isVisible());

    ViewerModalDialog::Options plain;
    plain.title = QStringLiteral("Naslov");
    plain.body = bodyText(QStringLiteral("Vsebina"));
    ViewerModalDialog closing(plain, &window);
    closing.open();
    closing.closeButton()->click();
    EXPECT_FALSE(closing.isVisible());
    // With no onClose set, the same click hides the dialog and leaves it rejected.
    EXPECT_EQ(closing.result(), QDialog::Rejected);
}

TEST_F(ViewerModalDialogTest, CloseButtonStatesAndOptionalParts)
{
    QWidget window;
    ViewerModalDialog::Options options;
    options.title = QStringLiteral("Naslov");
    options.body = bodyText(QStringLiteral("Vsebina"));
    options.closeEnabled = false;
    ViewerModalDialog disabled(options, &window);
    ASSERT_NE(disabled.closeButton(), nullptr);
    EXPECT_FALSE(disabled.closeButton()->isEnabled());
    // No actions were given, so the row itself is absent rather than empty.
    EXPECT_EQ(disabled.findChild<QWidget *>(QStringLiteral("viewer-modal-actions")), nullptr);

    // The first label already went to `disabled`, which is still alive, so the reused options need
    // a new one.
    options.body = bodyText(QStringLiteral("Vsebina"));
    options.showClose = false;
    ViewerModalDialog without(options, &window);
    EXPECT_EQ(without.closeButton(), nullptr);
    EXPECT_EQ(without.frame()->objectName(), QStringLiteral("viewer-modal-opaque-surface"));
    EXPECT_TRUE(without.frame()->look().emphasized);
}

TEST_F(ViewerModalDialogTest, LeadingWinsOverTheIcon)
{
    QWidget window;
    ViewerModalDialog::Options options;
    options.title = QStringLiteral("Naslov");
    options.body = bodyText(QStringLiteral("Vsebina"));
    options.icon = u'\ue88e';
    auto *mark = new ViewerBrandMark(30);
    options.leading = mark;
    ViewerModalDialog dialog(options, &window);
    // An icon was set as well, so finding the mark inside the frame shows that the dialog still
    // used the leading widget.
    EXPECT_TRUE(dialog.frame()->isAncestorOf(mark));
}

TEST_F(ViewerModalDialogTest, ScrollingDialogFitsItsContentNonScrollingGrows)
{
    QWidget window;
    for (bool scrollable : { true, false }) {
        SCOPED_TRACE(scrollable);
        ViewerModalDialog::Options options;
        options.title = QStringLiteral("Naslov");
        options.body = bodyText(QStringLiteral("Kratko."));
        options.scrollable = scrollable;
        options.maxHeight = 400;
        ViewerModalDialog dialog(options, &window);
        // A height of 700 leaves ample room, so maxHeight sets the limit and not the window. With
        // one short word as its body, the scrolling frame stays under 400, while the other one
        // fills all 400.
        dialog.resize(800, 700);
        if (scrollable) {
            EXPECT_LT(dialog.frameRect().height(), 400);
        } else {
            EXPECT_EQ(dialog.frameRect().height(), 400);
        }
    }
}

TEST_F(ViewerModalDialogTest, Gallery)
{
    ViewerTarnelBackdrop window;
    window.resize(760, 520);
    window.show();
    ViewerModalDialog::Options options;
    options.title = QStringLiteral("Izvozi poročilo projekta Stanovanje Novak");
    options.subtitle = QStringLiteral("Izberite obliko in mesto, kamor naj se shrani datoteka.");
    options.leading = new ViewerBrandMark(34);
    options.body = bodyText(QStringLiteral(
        "Poročilo vsebuje vse fotografije z merami, tlorise in opombe. Izvoz lahko traja nekaj "
        "sekund, odvisno od števila fotografij."));
    auto *cancel = new QPushButton(QStringLiteral("Prekliči"));
    auto *save = new QPushButton(QStringLiteral("Izvozi"));
    setViewerButtonKind(save, ViewerButtonKind::filled);
    options.actions = { cancel, save };
    options.footer = new QLabel(QStringLiteral("Zadnji izvoz: včeraj ob 14:02"));
    ViewerModalDialog dialog(options, &window);
    dialog.show();
    QApplication::processEvents();
    // The dialog is a window of its own: compose it over its window as the screen shows it.
    QImage image = testing::renderWidget(window);
    {
        // The inner block ends the painter before the image is saved.
        QPainter painter(&image);
        // Drawn at the origin because the dialog covers its window from corner to corner.
        painter.drawImage(0, 0, dialog.grab().toImage());
    }
    testing::saveGalleryImage(image, QStringLiteral("modal-dialog"));

    QWidget narrowWindow;
    narrowWindow.resize(420, 420);
    ViewerModalDialog::Options narrow;
    narrow.title = QStringLiteral("Izbriši fotografijo?");
    narrow.icon = u'\ue872';
    narrow.body = bodyText(QStringLiteral("Fotografije ni mogoče obnoviti."));
    narrow.actions = { new QPushButton(QStringLiteral("Prekliči")),
        new QPushButton(QStringLiteral("Izbriši")) };
    ViewerModalDialog narrowDialog(narrow, &narrowWindow);
    // This dialog is never shown, so it is given its window's size by hand. 420 is below 540 and
    // brings out the narrow margins.
    narrowDialog.resize(420, 420);
    testing::saveGallery(narrowDialog, QStringLiteral("modal-dialog-narrow"));
}

} // namespace
} // namespace korvane
