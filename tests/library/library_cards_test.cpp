/*
 * Tests the library's cards, section header, sort button and date tooltips as live widgets, then
 * draws them into gallery images. The helpers build a header with its sort button, or a card with
 * a plain coloured preview; a test shows them in a window, runs the event loop so that layout and
 * focus settle, sends input and reads the state back. Enter and leave events are sent by hand, so
 * hover does not depend on where the real pointer is. The fixture's tests share the application's
 * theme and one accessibility instance, whose flags are set before each test and reset after it.
 */
#include "library/viewer_card_dates.h"
#include "library/viewer_library_project_card.h"
#include "library/viewer_library_project_origin.h"
#include "library/viewer_library_section_header.h"
#include "library/viewer_library_section_panel.h"
#include "library/viewer_project_sort_button.h"
#include "look/accessibility_settings.h"
#include "look/viewer_tarnel_backdrop.h"
#include "look/viewer_theme_scope.h"
#include "support/gallery.h"
#include "widget_events.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

using namespace korvane;
using namespace Qt::StringLiterals;
using korvane::testing::click;
using korvane::testing::pressKey;

namespace {

class LibraryCardsTest : public ::testing::Test
{
protected:
    // Once for the suite is enough, because the theme goes on the application and not on one
    // window.
    static void SetUpTestSuite() { applyViewerTheme(*qApp); }
    // Instant looks: every animation ends at once.
    void SetUp() override
    {
        AccessibilitySettings::instance()->setFlags(AccessibilityFlags{ true, false });
    }
    // The settings instance outlives the test, so the flags of SetUp are withdrawn here and do not
    // reach tests outside this fixture.
    void TearDown() override { AccessibilitySettings::instance()->setFlags(std::nullopt); }
};

// The block has no parent yet. The caller must hand it to a widget that takes it over, otherwise
// it leaks with both its labels.
QWidget *titleBlock(const QString &title, const QString &line)
{
    auto *block = new QWidget;
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    auto *heading = new QLabel(title);
    // font() gives a read-only reference, so a copy is changed and set back. The family stays the
    // label's own; only the size and weight differ.
    QFont font = heading->font();
    font.setPixelSize(20);
    font.setBold(true);
    heading->setFont(font);
    column->addWidget(heading);
    column->addWidget(new QLabel(line));
    return block;
}

// Borrowed pointers: the struct deletes neither widget, so they are valid only as long as the
// widget tree that holds them.
struct Header
{
    ViewerLibrarySectionHeader *header;
    ViewerProjectSortButton *sort;
};

// The address in toggles is kept in the callback, so the counter must live as long as the header
// can be toggled. With a null parent the caller has to place the header in a layout or panel.
Header makeHeader(bool expanded, int *toggles, QWidget *parent)
{
    // "local" becomes part of the object name, as in "home-section-local-sort". The last argument
    // asks for the menu texts of the opened order.
    auto *sort = new ViewerProjectSortButton(
        ViewerProjectSort::newestFirst, [](ViewerProjectSort) {}, u"local"_s, true);
    auto *header = new ViewerLibrarySectionHeader(
        0xe2c7,
        titleBlock(u"Lokalne datoteke"_s, u"Na tem računalniku · nazadnje odprte datoteke"_s),
        { sort }, expanded, [toggles] { ++*toggles; }, u"home-section-local-toggle"_s, parent);
    return { header, sort };
}

QWidget *previewStrip(QColor colour)
{
    auto *strip = new QLabel;
    QPixmap picture(640, 176);
    picture.fill(colour);
    strip->setPixmap(picture);
    strip->setScaledContents(true);
    // Ignored keeps the 640 pixel picture from dictating the card's width; the scaled contents
    // stretch it to the width the card gets. The height stays fixed at the picture's 176 pixels.
    strip->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return strip;
}

// An empty onTap makes an inert card. The key is built from the title, so cards that must be told
// apart by key need different titles.
ViewerLibraryProjectCard *makeCard(
    const QString &title, std::function<void()> onTap, bool highlighted = false)
{
    return new ViewerLibraryProjectCard({ .key = u"home-card-"_s + title,
        .header = new ViewerLibraryProjectOrigin(0xe2bd, u"V oblaku"_s, u"origin"_s),
        .preview = previewStrip(QColor(120, 150, 190)),
        .title = title,
        .onTap = std::move(onTap),
        .highlighted = highlighted });
}

// sendEvent() delivers before it returns and does not take the event over, so an event on the
// stack is enough. The position is the same in all three coordinate systems; only the arrival
// matters here.
void sendEnter(QWidget *widget)
{
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(widget, &enter);
}

void sendLeave(QWidget *widget)
{
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(widget, &leave);
}

} // namespace

TEST_F(LibraryCardsTest, SortButtonInAHeaderOpensItsMenuWithoutTogglingTheSection)
{
    QWidget window;
    window.resize(900, 120);
    int toggles = 0;
    const Header made = makeHeader(false, &toggles, &window);
    // The window has no layout, so the header is placed by hand. 900 pixels keeps it in its wide
    // form, which starts at 720.
    made.header->setGeometry(0, 0, 900, 100);
    window.show();
    QApplication::processEvents();
    click(made.sort);
    EXPECT_TRUE(made.sort->isMenuOpen());
    EXPECT_EQ(toggles, 0);
    // Finishing without a choice closes the menu, so that the next click is judged on the header
    // alone.
    made.sort->openMenu()->finish(std::nullopt);
    QApplication::processEvents();
    click(made.header, QPoint(300, 50));
    EXPECT_EQ(toggles, 1);
    // The count goes from 1 to 2, not 3: one press of the button is one toggle.
    made.header->toggleButton()->click();
    EXPECT_EQ(toggles, 2);
}

TEST_F(LibraryCardsTest, HeaderPutsTheActionsBelowTheTitleUnder720Pixels)
{
    int toggles = 0;
    QWidget window;
    // Made before the window is shown, so that the header appears with it. isVisible() below is
    // false for a widget inside a hidden window, whatever the header decided.
    const Header made = makeHeader(true, &toggles, &window);
    window.show();
    // 720 is the narrowest wide header and 719 the widest narrow one; the second 720 checks that
    // the actions also move back.
    for (const int width : { 720, 719, 720 }) {
        SCOPED_TRACE(width);
        made.header->resize(width, 140);
        QApplication::processEvents();
        EXPECT_EQ(made.header->isWide(), width >= 720);
        EXPECT_EQ(made.header->narrowScrollArea()->isVisible(), width < 720);
    }
    // The tooltip names what a press would do, not the present state: collapse while expanded,
    // expand while collapsed.
    EXPECT_EQ(made.header->toggleButton()->toolTip(), u"Skrči razdelek"_s);
    made.header->setExpanded(false);
    EXPECT_EQ(made.header->toggleButton()->toolTip(), u"Razširi razdelek"_s);
}

TEST_F(LibraryCardsTest, SortButtonNamesOpenedOrderInItsMenuButNotItsTooltip)
{
    ViewerProjectSortButton button(ViewerProjectSort::newestFirst, {}, u"local"_s, true);
    EXPECT_EQ(button.objectName(), u"home-section-local-sort"_s);
    // The tooltip keeps the "newest first" wording although the button was made for the opened
    // order; only the menu entries below change their text.
    EXPECT_EQ(button.toolTip(), u"Vrstni red projektov · Novejši najprej"_s);
    const QList<ViewerMenuEntry> entries =
        ViewerProjectSortButton::entriesFor(ViewerProjectSort::newestFirst, true);
    // An assertion that ends the test, because the lines below index into the list.
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries[0].text, u"Nazadnje odprti najprej"_s);
    EXPECT_TRUE(entries[0].checked);
    EXPECT_EQ(entries[1].text, u"Najprej odprti najprej"_s);
    EXPECT_EQ(ViewerProjectSortButton::entriesFor(ViewerProjectSort::oldestFirst, false)[1].text,
        u"Starejši najprej"_s);
}

TEST(CardInteractionTest, InertCardsNeverChangeAndReportedFlagsReplaceTheirOwn)
{
    const ViewerCardInteraction idle;
    // With false as the first argument the result is the idle state, even though all three flags
    // are reported as true.
    EXPECT_EQ(idle.updated(false, true, true, true), ViewerCardInteraction());
    // An empty optional means "not reported" and keeps the flag as it was. The next step therefore
    // sets the third flag while the first stays true.
    const ViewerCardInteraction hovered = idle.updated(true, true, {}, {});
    EXPECT_EQ(hovered, (ViewerCardInteraction{ true, false, false }));
    EXPECT_EQ(hovered.updated(true, {}, {}, true), (ViewerCardInteraction{ true, false, true }));
    // The third flag lowers the relief to 0.72 even with the first one set; the second alone
    // raises it to 1.12, and no flag leaves it at 1.0.
    EXPECT_DOUBLE_EQ(ViewerCardInteraction({ true, false, true }).reliefStrength(), 0.72);
    EXPECT_DOUBLE_EQ(ViewerCardInteraction({ false, true, false }).reliefStrength(), 1.12);
    EXPECT_DOUBLE_EQ(idle.reliefStrength(), 1.0);
}

// An inert card takes no focus, no hover and keeps the default cursor; Tab reaches only cards
// that can be tapped, and Enter or Space taps them.
TEST_F(LibraryCardsTest, InertCardTakesNoFocusOrHoverAndLosingTheTapDropsTheHover)
{
    int taps = 0;
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    ViewerLibraryProjectCard *inert = makeCard(u"Brez dejanja"_s, {});
    ViewerLibraryProjectCard *live = makeCard(u"Hiša"_s, [&taps] { ++taps; });
    layout->addWidget(inert);
    layout->addWidget(live);
    window.show();
    QApplication::processEvents();

    EXPECT_EQ(inert->tapArea()->focusPolicy(), Qt::NoFocus);
    // Qt sets this attribute when a widget is given a cursor of its own, so false shows that the
    // inert card never got one.
    EXPECT_FALSE(inert->testAttribute(Qt::WA_SetCursor));
    EXPECT_EQ(live->cursor().shape(), Qt::PointingHandCursor);
    sendEnter(inert);
    EXPECT_EQ(inert->interaction(), ViewerCardInteraction());

    // Focus arrives only in an active window, which is why the window was shown and events were
    // run first.
    live->tapArea()->setFocus();
    EXPECT_TRUE(live->interaction().focused);
    pressKey(live->tapArea(), Qt::Key_Return);
    pressKey(live->tapArea(), Qt::Key_Space);
    EXPECT_EQ(taps, 2);

    sendEnter(live);
    EXPECT_TRUE(live->interaction().hovered);
    // Taking the callback away must clear the hover and the focus flag at once, without waiting
    // for a leave event.
    live->setOnTap({});
    EXPECT_EQ(live->interaction(), ViewerCardInteraction());
    EXPECT_EQ(live->tapArea()->focusPolicy(), Qt::NoFocus);
    // The leave event comes late, to a card that is already inert and has no hover left to end.
    sendLeave(live);
}

TEST_F(LibraryCardsTest, CardDateTooltipInLocalTime)
{
    QWidget home;
    auto *card = new QWidget(&home);
    const QString key = u"local:c:\\hiša.korvane"_s;
    // Nothing is published on home yet, so the lookup falls back to the text for a missing date.
    EXPECT_EQ(ViewerCardDates::tooltip(card, key), u"Datum nastanka ni na voljo"_s);
    ViewerCardDates *dates = ViewerCardDates::publish(&home);
    int changes = 0;
    QObject::connect(dates, &ViewerCardDates::changed, [&changes] { ++changes; });
    // 09:07 is local time, handed over as UTC and expected back as 09:07, so the check holds in
    // whatever time zone the test runs.
    const Instant march = Instant::fromDateTime(QDateTime(QDate(2024, 3, 5), QTime(9, 7)));
    dates->setDates({ { key, march.toUtc() } });
    // The same dates a second time must not emit the signal again, so the count below stays at 1.
    dates->setDates({ { key, march.toUtc() } });
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(ViewerCardDates::tooltip(card, key), u"Ustvarjeno: 05. 03. 2024 09:07"_s);
    EXPECT_EQ(ViewerCardDates::tooltip(card, u"local:other"_s), u"Datum nastanka ni na voljo"_s);
}

TEST_F(LibraryCardsTest, Gallery)
{
    // One width on each side of the header's 720 pixel limit, each expanded and collapsed: four
    // images.
    for (const int width : { 720, 719 }) {
        for (const bool expanded : { true, false }) {
            ViewerTarnelBackdrop backdrop;
            auto *holder = new QWidget;
            auto *column = new QVBoxLayout(holder);
            column->setContentsMargins(24, 24, 24, 24);
            int toggles = 0;
            const Header made = makeHeader(expanded, &toggles, nullptr);
            auto *content = new QWidget;
            auto *inner = new QVBoxLayout(content);
            inner->setContentsMargins(0, 0, 0, 0);
            inner->addWidget(made.header);
            if (expanded) {
                auto *row = new QHBoxLayout;
                row->addWidget(makeCard(u"Stanovanje Novak"_s, [] {}));
                row->addWidget(makeCard(
                    u"Neurejeno"_s, [] {}, true));
                inner->addLayout(row);
            }
            column->addWidget(new ViewerLibrarySectionPanel(content, [] {}));
            column->addStretch(1);
            backdrop.setChild(holder);
            // The header gets the width named: the backdrop's margins and the panel's padding.
            backdrop.resize(width + 48 + 40, expanded ? 520 : 220);
            backdrop.show();
            QApplication::processEvents();
            QApplication::processEvents();
            korvane::testing::saveGallery(backdrop,
                u"header-%1-%2"_s.arg(expanded ? u"expanded"_s : u"collapsed"_s).arg(width),
                u"library"_s);
        }
    }

    ViewerTarnelBackdrop backdrop;
    auto *holder = new QWidget;
    auto *grid = new QGridLayout(holder);
    grid->setContentsMargins(24, 24, 24, 24);
    grid->setSpacing(24);
    ViewerLibraryProjectCard *plain = makeCard(u"Stanovanje Novak, Ljubljana"_s, [] {});
    ViewerLibraryProjectCard *hovered =
        makeCard(u"Hiša Kranj · pritličje in mansarda z dolgim imenom"_s, [] {});
    ViewerLibraryProjectCard *highlighted = makeCard(
        u"Neurejeno"_s, [] {}, true);
    ViewerLibraryProjectCard *inert = makeCard(u"Brez dejanja"_s, {});
    grid->addWidget(plain, 0, 0);
    grid->addWidget(hovered, 0, 1);
    grid->addWidget(highlighted, 1, 0);
    grid->addWidget(inert, 1, 1);
    // Equal stretch keeps the long title in the second column from simply claiming more of the
    // spare width.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    backdrop.setChild(holder);
    backdrop.resize(760, 760);
    backdrop.show();
    QApplication::processEvents();
    if (QWidget *focused = QApplication::focusWidget()) {
        focused->clearFocus(); // the plain card shows no focus
    }
    sendEnter(hovered);
    // The inert card gets the same event as the hovered one, so the image also shows that it does
    // not react.
    sendEnter(inert);
    QApplication::processEvents();
    korvane::testing::saveGallery(backdrop, u"cards"_s, u"library"_s);

    // A hovered panel.
    ViewerTarnelBackdrop panelBackdrop;
    auto *panelHolder = new QWidget;
    auto *panelColumn = new QVBoxLayout(panelHolder);
    panelColumn->setContentsMargins(24, 24, 24, 24);
    int toggles = 0;
    auto *panel = new ViewerLibrarySectionPanel(makeHeader(false, &toggles, nullptr).header, [] {});
    panelColumn->addWidget(panel);
    panelBackdrop.setChild(panelHolder);
    panelBackdrop.resize(820, 160);
    panelBackdrop.show();
    QApplication::processEvents();
    sendEnter(panel);
    QApplication::processEvents();
    EXPECT_TRUE(panel->isHovered());
    korvane::testing::saveGallery(panelBackdrop, u"panel-hovered"_s, u"library"_s);

    // The sort menu of the local files, in opened order.
    ViewerTarnelBackdrop menuBackdrop;
    auto *menuHolder = new QWidget;
    auto *sort = new ViewerProjectSortButton(
        ViewerProjectSort::newestFirst, [](ViewerProjectSort) {}, u"local"_s, true, menuHolder);
    sort->setGeometry(24, 24, 40, 40);
    menuBackdrop.setChild(menuHolder);
    menuBackdrop.resize(360, 300);
    menuBackdrop.show();
    QApplication::processEvents();
    sort->showMenu();
    QApplication::processEvents();
    // The menu is dereferenced below, so the test has to stop here if it did not open.
    ASSERT_TRUE(sort->openMenu());
    // The menu is painted onto the picture separately. Its geometry is in screen coordinates, so
    // the corner is mapped into the backdrop before the menu's own grab is drawn there.
    QImage image = menuBackdrop.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    QPainter painter(&image);
    painter.drawImage(menuBackdrop.mapFromGlobal(sort->openMenu()->geometry().topLeft()),
        sort->openMenu()->grab().toImage());
    // Painting has to be finished before the image is handed on for saving.
    painter.end();
    korvane::testing::saveGalleryImage(image, u"sort-menu-opened-order"_s, u"library"_s);
    // Closes the menu while its button and backdrop still exist; both go at the end of the test.
    sort->openMenu()->finish(std::nullopt);
    QApplication::processEvents();
}
