/*
 * Tests what the icon widgets show for a given catalog: artwork, the font glyph, an empty square
 * or a fallback widget. It also tests how the expansion chevron turns with its section, and saves
 * gallery pictures in both themes. InstalledIconCatalog publishes its catalog through a scope
 * widget, and an icon finds the catalog only when it sits inside that scope. The reduced motion
 * setting is shared by all tests here, so those that change it set it back to false at their end.
 */
#include "installed_icon_catalog.h"
#include "look/accessibility_settings.h"
#include "look/viewer_theme_scope.h"
#include "markers/icon_widgets/tarnel_catalog_icon.h"
#include "markers/icon_widgets/tarnel_expansion_icon.h"
#include "markers/icon_widgets/tarnel_icon.h"
#include "support/gallery.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::testing;
using namespace Qt::StringLiterals;

namespace {

constexpr char32_t kInfo = 0xe88e;
constexpr char32_t kClose = 0xe5cd;
constexpr char32_t kCheck = 0xe5ca;

// Sets size and colour itself, so what these icons show does not depend on the theme.
TarnelIconOptions glyphIcon(char32_t codePoint, std::optional<QString> semanticId = {})
{
    return { .glyph = MaterialIcon{ codePoint },
        .size = 24,
        .color = QColor(0x1b, 0x5e, 0x20),
        .semanticLabel = u"Ikona"_s,
        .semanticId = std::move(semanticId) };
}

// A section that opens and closes, as the chevron follows it.
class Section : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool expanded READ expanded WRITE setExpanded NOTIFY expandedChanged)

public:
    // As a Qt property with a notify signal, the state can be read and followed through the
    // meta-object without knowledge of this class.
    bool expanded() const { return m_expanded; }
    // Signals on each call, even when the value stays the same. The member is set before the
    // signal, so a listener that reads expanded() back gets the new state.
    void setExpanded(bool expanded)
    {
        m_expanded = expanded;
        Q_EMIT expandedChanged(expanded);
    }

Q_SIGNALS:
    void expandedChanged(bool expanded);

private:
    bool m_expanded = false;
};

void setReducedMotion(bool reduced)
{
    // Replaces the whole set of flags, so the flags not named here go back to their defaults.
    AccessibilitySettings::instance()->setFlags(AccessibilityFlags{ .disableAnimations = reduced });
}

} // namespace

TEST(TarnelIcon, ChoosesArtworkGlyphOrEmptySquare)
{
    // Of the three glyphs used below, kInfo has artwork, kCheck is withdrawn, and kClose has no
    // entry under its material id.
    InstalledIconCatalog catalog(
        { { u"material.e88e"_s }, { u"action.close"_s } }, { u"material.e5ca"_s });
    // The rows follow the order of the search: the semantic id, then the glyph's material id, then
    // the font. kClose has no artwork of its own, so its second row can show some only through
    // action.close. A withdrawn glyph gives an empty square and is not drawn from the font. A
    // glyph of another font stays a glyph, although kInfo has artwork.
    const struct
    {
        const char *name;
        TarnelIconOptions options;
        TarnelIcon::Shown shown;
    } cases[] = {
        { "material artwork", glyphIcon(kInfo), TarnelIcon::Shown::artwork },
        { "semantic id first", glyphIcon(kClose, u"action.close"_s), TarnelIcon::Shown::artwork },
        { "unknown id, known glyph", glyphIcon(kInfo, u"action.unknown"_s),
            TarnelIcon::Shown::artwork },
        { "no artwork", glyphIcon(kClose), TarnelIcon::Shown::glyph },
        { "withdrawn glyph", glyphIcon(kCheck), TarnelIcon::Shown::empty },
        { "other font", { .glyph = MaterialIcon{ kInfo, u"Other"_s } }, TarnelIcon::Shown::glyph },
        { "no glyph", {}, TarnelIcon::Shown::nothing },
    };
    for (const auto &c : cases) {
        auto *icon = new TarnelIcon(c.options);
        // The icon has to be inside the scope before shown() is read, as this is where it finds
        // the catalog.
        auto scope = catalog.scope(icon);
        EXPECT_EQ(icon->shown(), c.shown) << c.name;
    }
    // The catalog above is still alive and holds artwork for kInfo, but this icon is outside its
    // scope and so draws the glyph.
    TarnelIcon alone(glyphIcon(kInfo));
    EXPECT_EQ(alone.shown(), TarnelIcon::Shown::glyph) << "without a published catalog";
}

TEST(TarnelIcon, TakesSizeAndColourFromTheThemeWhenUnset)
{
    TarnelIcon icon({ .glyph = MaterialIcon{ kInfo }, .semanticLabel = u"Podatki"_s });
    EXPECT_GT(icon.iconSize(), 0);
    EXPECT_TRUE(icon.iconColor().isValid());
    EXPECT_EQ(icon.accessibleName(), u"Podatki"_s);
}

TEST(TarnelCatalogIcon, ShowsArtworkEmptySquareOrItsFallback)
{
    InstalledIconCatalog catalog({ { u"room.kitchen"_s } }, { u"room.old"_s });
    // In the second row the first id is unknown and the artwork comes through the alias. A
    // withdrawn id leaves the square empty, and only an id that is not known at all brings up the
    // fallback.
    const struct
    {
        QString id;
        QStringList aliases;
        TarnelCatalogIcon::Shown shown;
    } cases[] = {
        { u"room.kitchen"_s, {}, TarnelCatalogIcon::Shown::artwork },
        { u"room.name.kuhinja"_s, { u"room.kitchen"_s }, TarnelCatalogIcon::Shown::artwork },
        { u"room.old"_s, {}, TarnelCatalogIcon::Shown::empty },
        { u"room.attic"_s, {}, TarnelCatalogIcon::Shown::fallback },
    };
    for (const auto &c : cases) {
        auto *fallback = new QLabel(u"F"_s);
        auto *icon = new TarnelCatalogIcon(c.id, c.aliases, Qt::blue, fallback);
        auto scope = catalog.scope(icon);
        scope->show();
        EXPECT_EQ(icon->shown(), c.shown) << c.id.toStdString();
        // isVisibleTo() asks about the label relative to the icon, so the result does not depend
        // on whether a window is really on screen.
        EXPECT_EQ(fallback->isVisibleTo(icon), c.shown == TarnelCatalogIcon::Shown::fallback)
            << c.id.toStdString();
    }
    auto *fallback = new QLabel(u"F"_s);
    TarnelCatalogIcon alone(u"room.kitchen"_s, {}, Qt::blue, fallback);
    EXPECT_EQ(alone.shown(), TarnelCatalogIcon::Shown::fallback);
    EXPECT_EQ(alone.sizeHint(), QSize(23, 23));
}

TEST(TarnelExpansionIcon, TurnsHalfWithItsSection)
{
    for (const bool reduced : { true, false }) {
        // Set before the section and its chevron exist, so that both live under one setting for
        // the whole round.
        setReducedMotion(reduced);
        Section section;
        auto *chevron = new TarnelExpansionIcon(&section);
        ASSERT_EQ(chevron->section(), &section);
        EXPECT_EQ(chevron->icon()->turns(), 0);
        section.setExpanded(true);
        if (reduced) {
            EXPECT_EQ(chevron->icon()->turns(), 0.5) << "at once under reduced motion";
        } else {
            // Read directly after the change, before the event loop has run, so the animation
            // cannot have reached its end at 0.5, which is half a turn or 180 degrees.
            EXPECT_LT(chevron->icon()->turns(), 0.5) << "turning";
            EXPECT_TRUE(waitUntil([&] { return chevron->icon()->turns() == 0.5; }));
        }
        section.setExpanded(false);
        // Under reduced motion the condition already holds at the first look; with animation the
        // wait lets the chevron turn back.
        EXPECT_TRUE(waitUntil([&] { return chevron->icon()->turns() == 0; }));
    }
    setReducedMotion(false);
    // Without a section the chevron has nothing to follow, but it still asks for its usual
    // artwork.
    TarnelExpansionIcon loose;
    EXPECT_EQ(loose.section(), nullptr);
    EXPECT_EQ(loose.icon()->options().semanticId, u"action.expand"_s);
}

TEST(TarnelIconGallery, GlyphArtworkAndEmptySquareInBothThemes)
{
    // Without animation the open chevron is saved in its final position and not somewhere on the
    // way.
    setReducedMotion(true);
    // Gives the sheet its three kinds of icon: artwork for kInfo, an empty square for kCheck, and
    // the font glyph for kClose, which has no entry.
    InstalledIconCatalog catalog(
        { { u"material.e88e"_s, {}, houseSvg() } }, { u"material.e5ca"_s });
    for (const Brightness brightness : { Brightness::light, Brightness::dark }) {
        auto *sheet = new QWidget;
        sheet->setAutoFillBackground(true);
        auto *column = new QVBoxLayout(sheet);
        auto *icons = new QHBoxLayout;
        icons->addWidget(new TarnelIcon({ .glyph = MaterialIcon{ kClose }, .size = 32 }));
        icons->addWidget(new TarnelIcon({ .glyph = MaterialIcon{ kInfo }, .size = 32 }));
        icons->addWidget(new TarnelIcon(
            { .glyph = MaterialIcon{ kInfo }, .size = 32, .color = QColor(0x5d, 0x5f, 0xef) }));
        auto *tombstone = new TarnelIcon({ .glyph = MaterialIcon{ kCheck }, .size = 32 });
        tombstone->setStyleSheet(u"border: 1px dashed gray"_s); // shows where the empty square is
        icons->addWidget(tombstone);
        column->addLayout(icons);
        auto *chevrons = new QHBoxLayout;
        chevrons->addWidget(new TarnelExpansionIcon);
        auto *open = new Section;
        auto *openLayout = new QHBoxLayout(open);
        // Adding the chevron to this layout makes the section its parent widget, so it is inside
        // the section before that is expanded.
        openLayout->addWidget(new TarnelExpansionIcon);
        open->setExpanded(true);
        chevrons->addWidget(open);
        column->addLayout(chevrons);
        auto scope = catalog.scope(sheet);
        setThemeBrightness(scope.get(), brightness);
        scope->show();
        if (brightness == Brightness::light) {
            renderWidget(*scope); // asks for the artwork, decoded once for both sheets
            // The render above has only requested the artwork. Without this step the light sheet
            // would be saved while the picture is still pending; the dark sheet finds it decoded,
            // as the catalog outlives both rounds.
            catalog.decodePictures();
        }
        saveGallery(*scope, brightness == Brightness::light ? u"icons-light"_s : u"icons-dark"_s,
            u"icon-catalog"_s);
    }
    setReducedMotion(false);
}

#include "tarnel_icon_widgets_test.moc"
