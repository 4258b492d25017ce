/*
 * Checks the viewer's theme values in light and dark, how those values reach real Qt widgets, and
 * when motion is reduced. The suite setup applies the theme to the one QApplication, so the tests
 * on widgets, tooltips and fonts read application-wide state, while the colour, button and text
 * tests build their own theme objects. The gallery test also draws a sheet of widgets, samples one
 * pixel of it and saves pictures for the eye. The motion test goes through a settings singleton
 * and clears it at its end, so its flags do not leak into later tests.
 */
#include "look/accessibility_settings.h"
#include "look/colors.h"
#include "look/lumeral_motion.h"
#include "look/viewer_style.h"
#include "look/viewer_theme.h"
#include "look/viewer_theme_scope.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "look/material_icons.h"
#include "support/gallery.h"
#include <QStyle>
#include <QToolTip>

#include <gtest/gtest.h>

namespace korvane {
namespace {

class ViewerThemeTest : public ::testing::Test
{
protected:
    // Runs once, before the first test of the suite. It dereferences qApp, so a QApplication must
    // exist before the tests start.
    static void SetUpTestSuite() { applyViewerTheme(*qApp); }
};

TEST_F(ViewerThemeTest, AppSchemeAndColours)
{
    const ThemeData light = buildViewerTarnelTheme(Brightness::light);
    EXPECT_EQ(light.colorScheme.primary, rgb(0x5D5FEF));
    // The top byte is the alpha: 0x33 is 51 of 255, so the outline is its ink colour at 20 %.
    EXPECT_EQ(light.colorScheme.outline, argb(0x33302F34));
    EXPECT_EQ(light.scaffoldBackground.alpha(), 0);
    EXPECT_EQ(light.focusColor, withOpacity(rgb(0x5D5FEF), 0.16));
    // The icon theme stays the base theme's.
    EXPECT_EQ(light.iconTheme.color, rgb(0x181C24));
    EXPECT_EQ(light.primaryIconTheme.color, rgb(0xFFFFFF));
    EXPECT_EQ(light.canvasColor, rgb(0xFFF9F1));
    // The extra parentheses are needed: the preprocessor would otherwise split the macro's
    // arguments at the commas inside the braces.
    EXPECT_EQ(light.card.side, (Side{ withOpacity(rgb(0xFFFDF8), 0.76), 1 }));
    EXPECT_EQ(light.iconButton.background, rgb(0xF7F0E6));
    EXPECT_EQ(light.iconButton.side, (Side{ argb(0x1F302F34), 1 }));

    const ThemeData dark = buildViewerTarnelTheme(Brightness::dark);
    EXPECT_EQ(dark.colorScheme.primary, rgb(0xE9E9FF));
    EXPECT_EQ(dark.colorScheme.onPrimary, rgb(0x302F34));
    EXPECT_EQ(dark.dialog.background, rgb(0x575158));
    EXPECT_EQ(dark.card.side, (Side{ dark.colorScheme.outlineVariant, 1 }));
    EXPECT_EQ(dark.colorScheme.outline, withOpacity(rgb(0xFFFDF8), 0.18));
    EXPECT_EQ(dark.extensions.product.brand, rgb(0xF5C06E));
}

TEST_F(ViewerThemeTest, ButtonsHaveNoVerticalPadding)
{
    const ThemeData theme = buildViewerTarnelTheme(Brightness::light);
    // Pointers let one loop check the three button themes in place, without copying them into the
    // list.
    for (const ButtonThemeData *button :
        { &theme.filledButton, &theme.outlinedButton, &theme.textButton }) {
        EXPECT_EQ(button->minimumHeight, 35);
        EXPECT_EQ(button->paddingVertical, 0);
        EXPECT_EQ(button->paddingHorizontal, 16);
        EXPECT_EQ(button->radius, 12);
        EXPECT_EQ(button->disabledForeground, rgb(0xA7A19F));
    }
}

TEST_F(ViewerThemeTest, TextTheme)
{
    const TextTheme text = viewerTextTheme(viewerColorScheme(Brightness::light));
    EXPECT_EQ(text.titleLarge->size, 21);
    EXPECT_EQ(text.titleLarge->weight, 600);
    EXPECT_EQ(text.titleLarge->lineHeight, 26);
    EXPECT_EQ(text.bodySmall->color, rgb(0x575158));
    EXPECT_EQ(text.bodyMedium->family, QStringLiteral("Segoe UI Variable"));
    // Fallback families are tried in order, so the generic one belongs at the end, where it cannot
    // win over a named face.
    EXPECT_EQ(text.bodyMedium->fallbacks.last(), QStringLiteral("sans-serif"));
}

TEST_F(ViewerThemeTest, QtWidgetsGetTheComponentDefaults)
{
    QPushButton plain(QStringLiteral("Shrani"));
    // A lower bound, because the size hint also depends on the font metrics of the machine.
    EXPECT_GE(plain.sizeHint().height(), 35);
    QPushButton filled(QStringLiteral("V redu"));
    setViewerButtonKind(&filled, ViewerButtonKind::filled);
    EXPECT_GE(filled.sizeHint().height(), 35);
    // Given a widget, QApplication::font() returns the font registered for its class, not one set
    // on that single button.
    EXPECT_EQ(QApplication::font(&filled).pixelSize(), 12);
    EXPECT_EQ(QApplication::font(&filled).weight(), QFont::DemiBold);

    QDialog dialog;
    // Qt polishes a widget when it is first shown. This dialog never is, so polishing is forced
    // before its palette is read.
    dialog.ensurePolished();
    EXPECT_EQ(dialog.palette().color(QPalette::Window), rgb(0xF7F0E6));

    EXPECT_EQ(qApp->style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 450);
    EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipBase), withOpacity(rgb(0x302F34), 0.97));
    EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipText), rgb(0xFFFDF8));
    EXPECT_EQ(QToolTip::font().pixelSize(), 12);

    // The dialog has no parent and no brightness of its own, so this is the light default.
    const ThemeData &theme = themeOf(&dialog);
    EXPECT_EQ(theme.card.color, rgb(0xF7F0E6));
    EXPECT_EQ(theme.card.radius, 16);
    EXPECT_EQ(theme.dialog.radius, 24);
    EXPECT_EQ(theme.dialog.barrierColor, withOpacity(rgb(0x302F34), 0.3));
}

TEST_F(ViewerThemeTest, WidgetGallery)
{
    QWidget sheet;
    sheet.resize(560, 300);
    auto *grid = new QGridLayout(&sheet);
    grid->setContentsMargins(20, 20, 20, 20);
    grid->setSpacing(14);
    // Paired with the names by index; the loop bound of 3 must match both arrays.
    const ViewerButtonKind kinds[] = { ViewerButtonKind::filled, ViewerButtonKind::outlined,
        ViewerButtonKind::text };
    const char *const names[] = { "Shrani", "Prekliči", "Več" };
    for (int i = 0; i < 3; ++i) {
        for (bool enabled : { true, false }) {
            auto *button = new QPushButton(QString::fromUtf8(names[i]));
            setViewerButtonKind(button, kinds[i]);
            button->setEnabled(enabled);
            // Enabled buttons fill row 0 and disabled ones row 1, one column for each kind, which
            // leaves column 3 to the icon button. Adding a widget to the grid also makes it a
            // child of the sheet, which then frees it.
            grid->addWidget(button, enabled ? 0 : 1, i);
        }
    }
    auto *icon = new QToolButton;
    // The button's text is a single code point that only the icon font draws as the wanted symbol,
    // so font and text belong together.
    icon->setFont(materialIconFont(20));
    icon->setText(QString(QChar(materialIcons::moreVert)));
    icon->setFixedSize(36, 36);
    grid->addWidget(icon, 0, 3);
    auto *field = new QLineEdit;
    field->setPlaceholderText(QStringLiteral("Ime projekta"));
    grid->addWidget(field, 2, 0, 1, 2);
    auto *filledField = new QLineEdit(QStringLiteral("Stanovanje Novak"));
    grid->addWidget(filledField, 2, 2, 1, 2);
    auto *card = new QFrame;
    setViewerCard(card);
    card->setMinimumHeight(70);
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(16, 12, 16, 12);
    cardLayout->addWidget(new QLabel(QStringLiteral("Kartica: 12 fotografij")));
    cardLayout->addWidget(new QCheckBox(QStringLiteral("Prikaži mere")));
    grid->addWidget(card, 3, 0, 1, 4);
    // Rendering comes before the sampling, because the card gets its place from the grid only once
    // the sheet is laid out. The sampled point lies 20 pixels in from the right and top edges,
    // clear of a corner radius of 16.
    const QImage image = testing::saveGallery(sheet, QStringLiteral("theme-widgets"));
    // The card's paper fill inside its rounded frame.
    const QPoint inside = card->geometry().topLeft() + QPoint(card->width() - 20, 20);
    EXPECT_EQ(image.pixelColor(inside).rgb(), rgb(0xF7F0E6).rgb());

    QToolTip::showText(QPoint(100, 100), QStringLiteral("Zapri"), &sheet);
    QApplication::processEvents();
    for (QWidget *top : QApplication::topLevelWidgets()) {
        // QTipLabel is a private class of Qt, so the tooltip window can be found only by its class
        // name. If no tip is visible, no picture is saved and the test still passes.
        if (top->inherits("QTipLabel") && top->isVisible()) {
            testing::saveGallery(*top, QStringLiteral("theme-tooltip"));
        }
    }
    QToolTip::hideText();
}

TEST_F(ViewerThemeTest, ThemeScopeSwitchesASubtree)
{
    QWidget root;
    QWidget child(&root);
    EXPECT_FALSE(themeOf(&child).isDark());
    // Set on the parent after the child exists and was already asked once, so the second answer
    // must come from the ancestor's current brightness and not from an earlier lookup.
    setThemeBrightness(&root, Brightness::dark);
    EXPECT_TRUE(themeOf(&child).isDark());
}

TEST_F(ViewerThemeTest, ShippedFontsAreRegistered)
{
    const QStringList families = QFontDatabase::families();
    EXPECT_TRUE(families.contains(QStringLiteral("Source Sans Pro")));
    EXPECT_TRUE(families.contains(QStringLiteral("Material Icons")));
    QFont labelFont(QStringLiteral("SourceSansPro"));
    // QFontInfo reports the family that was really matched, whereas QFont::family() would just
    // repeat the requested name. The spelling without spaces must therefore resolve to the
    // registered font.
    EXPECT_EQ(QFontInfo(labelFont).family(), QStringLiteral("Source Sans Pro"));
}

TEST(ReduceMotion, FollowsTheAccessibilityFlags)
{
    struct Case
    {
        std::optional<AccessibilityFlags> flags;
        bool reduce;
    };
    // Unset flags and two cleared flags both leave motion on; either flag alone is enough to
    // reduce it.
    const Case cases[] = {
        { std::nullopt, false },
        { AccessibilityFlags{ false, false }, false },
        { AccessibilityFlags{ true, false }, true },
        { AccessibilityFlags{ false, true }, true },
    };
    for (const Case &c : cases) {
        AccessibilitySettings::instance()->setFlags(c.flags);
        EXPECT_EQ(LumeralMotionSystem::reduceMotionOf(), c.reduce);
    }
    AccessibilitySettings::instance()->setFlags(std::nullopt);
}

} // namespace
} // namespace korvane
