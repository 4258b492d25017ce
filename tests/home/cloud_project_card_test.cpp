/*
 * Drives a cloud project card in a shown window and checks its clicks, keys, menu, picture, badge
 * and hover text. The fixture's show() fills the card's action callbacks with recorders that
 * append a name to one list, so a test acts on the card and then compares that list with the
 * actions it expects. State changes go in as a new set of inputs, and results are read back from
 * the card's parts. Menu closing and picture decoding are waited for with runUntil(). Tests that
 * show several cards delete the window and clear its pointer between rounds.
 */
#include "home/cloud_project_card.h"

#include "home/card_hover_tooltip.h"
#include "home/cloud_project_origin_badge.h"
#include "home/cloud_project_preview_strip.h"
#include "home/slovenian_photo_count_label.h"
#include "home_fixtures.h"
#include "library/viewer_card_dates.h"
#include "library/viewer_library_project_card.h"
#include "look/accessibility_settings.h"
#include "look/viewer_downward_menu.h"
#include "look/viewer_tarnel_surface.h"
#include "look/viewer_theme_scope.h"
#include "support/event_waits.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace Qt::StringLiterals;
using home_testing::cloudProject;
using home_testing::jpegOf;
using testing::runUntil;

class CloudProjectCardTest : public home_testing::HomeWidgetTest
{
protected:
    // The card is a child of the window, so deleting the window takes the card along. A test that
    // deletes it early must set the pointer to null, or this would delete it twice.
    void dropWidgets() override { delete window; }

    // A card in a shown window, every action counted under its name.
    CloudProjectCard *show(CloudProjectCardInputs inputs)
    {
        // Makes one recorder per action; each holds its own copy of the name and appends it to
        // runs at every call, so the list keeps both the order and the number of calls.
        const auto count = [this](
                               const QString &name) { return [this, name] { runs.append(name); }; };
        inputs.open = count(u"open"_s);
        inputs.saveCopy = count(u"save copy"_s);
        inputs.history = count(u"history"_s);
        inputs.chooseCover = count(u"choose cover"_s);
        inputs.toggleArchive = count(u"toggle archive"_s);
        // Unlike the other actions, which are always replaced, a share callback supplied by the
        // test is kept.
        if (!inputs.share) {
            inputs.share = count(u"share"_s);
        }
        window = new QWidget;
        window->resize(420, 360);
        // The window owns the card, so the returned pointer is valid only until the window is
        // deleted.
        auto *card = new CloudProjectCard(std::move(inputs), window);
        card->setGeometry(10, 10, 360, 330);
        window->show();
        // Delivers the pending show and layout events, so tests can ask for visibility and
        // geometry straight away.
        QApplication::processEvents();
        return card;
    }

    // The id is always p1, which is why the object names and menu values in these tests end in it.
    // Only the name varies.
    static CloudProjectCardInputs inputsFor(const QString &name = u"Hiša Kranj"_s)
    {
        CloudProjectCardInputs inputs;
        inputs.project = cloudProject(u"p1"_s, name);
        return inputs;
    }

    // Sends both events straight to the widget, bypassing the window's own choice of receiver. The
    // release reports no button held, as after a real click.
    static void leftClick(QWidget *widget)
    {
        const QPointF at = QRectF(widget->rect()).center();
        QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton,
            Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton,
            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &release);
    }

    // Sends only the context menu event, without a mouse press before it. The test with a real
    // right click covers the path through the window.
    static void secondaryClick(QWidget *widget)
    {
        const QPoint at = widget->rect().center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
        QApplication::sendEvent(widget, &event);
    }

    static void key(QWidget *widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(widget, &press);
    }

    // Created by show(), which doesn't delete an earlier one.
    QWidget *window = nullptr;
    QStringList runs;
};

TEST(SlovenianPhotoCountLabel, TakesTheFormTheCountNeeds)
{
    // Slovenian chooses the form by the last two digits: 01 takes the singular, 02 the dual, 03
    // and 04 the plural, and the rest the form used for 0 and 5. So 101 reads like 1, while 11 and
    // 12 read like 5. The row for -1 pins the singular for a negative count.
    const std::pair<int, QString> cases[] = { { 0, u"0 fotografij"_s }, { 1, u"1 fotografija"_s },
        { 2, u"2 fotografiji"_s }, { 3, u"3 fotografije"_s }, { 4, u"4 fotografije"_s },
        { 5, u"5 fotografij"_s }, { 11, u"11 fotografij"_s }, { 12, u"12 fotografij"_s },
        { 101, u"101 fotografija"_s }, { 102, u"102 fotografiji"_s }, { -1, u"-1 fotografija"_s } };
    for (const auto &[count, label] : cases) {
        EXPECT_EQ(slovenianPhotoCountLabel(count), label);
    }
}

// Click, Return and Space each add exactly one entry, so a key or click handled twice would make
// the list longer than three.
TEST_F(CloudProjectCardTest, AClickAndEnterOpenTheProjectOnce)
{
    CloudProjectCard *card = show(inputsFor());
    EXPECT_EQ(card->objectName(), u"home-cloud-project-semantics-p1"_s);
    EXPECT_EQ(card->card()->surface()->objectName(), u"home-cloud-project-p1"_s);
    EXPECT_EQ(card->accessibleName(), u"Odpri projekt Hiša Kranj"_s);
    leftClick(card->card()->tapArea());
    key(card->card()->tapArea(), Qt::Key_Return);
    key(card->card()->tapArea(), Qt::Key_Space);
    EXPECT_EQ(runs, QStringList({ u"open"_s, u"open"_s, u"open"_s }));
}

TEST_F(CloudProjectCardTest, ADisabledCardIgnoresBothClicksAndItsAccessButton)
{
    CloudProjectCardInputs inputs = inputsFor();
    inputs.enabled = false;
    CloudProjectCard *card = show(std::move(inputs));
    leftClick(card->card()->tapArea());
    secondaryClick(card->card()->tapArea());
    // This key goes to the card itself rather than to its tap area, so the keyboard way to the
    // menu is tried at the outer widget too.
    key(card, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_EQ(card->openMenu(), nullptr);
    ASSERT_NE(card->accessButton(), nullptr);
    EXPECT_FALSE(card->accessButton()->isEnabled());
    EXPECT_TRUE(runs.isEmpty());
}

TEST_F(CloudProjectCardTest, TheMenuRunsTheChosenActionOnceAndEscapeRunsNothing)
{
    CloudProjectCard *card = show(inputsFor());
    secondaryClick(card->card()->tapArea());
    ViewerDownwardMenu *menu = card->openMenu();
    ASSERT_NE(menu, nullptr);
    QStringList keys;
    // The values carry the project id, and their order is the order on screen: cover, history,
    // local copy, archive.
    for (const ViewerMenuEntry &entry : menu->entries()) {
        keys.append(entry.value.toString());
        EXPECT_TRUE(entry.enabled);
    }
    EXPECT_EQ(keys,
        QStringList({ u"cloud-choose-cover-p1"_s, u"cloud-history-p1"_s,
            u"cloud-download-local-p1"_s, u"cloud-archive-p1"_s }));
    menu->finish(QVariant(u"cloud-history-p1"_s));
    // The menu is waited for because it need not be gone when finish() returns; only then is the
    // list of runs compared.
    ASSERT_TRUE(runUntil([&] { return card->openMenu() == nullptr; }));
    EXPECT_EQ(runs, QStringList({ u"history"_s }));

    key(card->card()->tapArea(), Qt::Key_Menu);
    menu = card->openMenu();
    ASSERT_NE(menu, nullptr) << "the menu key opens it";
    key(menu, Qt::Key_Escape);
    ASSERT_TRUE(runUntil([&] { return card->openMenu() == nullptr; }));
    // Still the single entry from before: Escape closed the menu without adding an action.
    EXPECT_EQ(runs, QStringList({ u"history"_s }));

    key(card->card()->tapArea(), Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_NE(card->openMenu(), nullptr) << "Shift+F10 opens it";
    card->openMenu()->finish(QVariant(u"cloud-archive-p1"_s));
    ASSERT_TRUE(runUntil([&] { return card->openMenu() == nullptr; }));
    // The archive entry runs the toggle callback, and the history entry from the first menu has
    // not run again.
    EXPECT_EQ(runs, QStringList({ u"history"_s, u"toggle archive"_s }));
}

// A right click as the mouse gives it, press and release through the window: the menu opens
// at the pointer on the press and stays open after the release, which lands beside its card.
TEST_F(CloudProjectCardTest, ARightClickOpensTheMenuThatStaysOpenAfterTheRelease)
{
    CloudProjectCard *card = show(inputsFor());
    QWidget *title = card->findChild<QWidget *>(u"viewer-library-card-title"_s);
    ASSERT_NE(title, nullptr);
    // The click goes to the native window, so the title's centre has to be in window coordinates.
    const QPoint pointer = title->mapTo(window, title->rect().center());
    QTest::mouseClick(window->windowHandle(), Qt::RightButton, Qt::NoModifier, pointer);
    QApplication::processEvents();
    ViewerDownwardMenu *menu = card->openMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_GE(menu->cardRect().top(), pointer.y()) << "the card opens below the pointer";
    EXPECT_EQ(menu->entries().at(1).text, u"Zgodovina različic"_s);

    // A click on an entry chooses it.
    const QPoint history = menu->cardRect().topLeft().toPoint() + QPoint(40, 6 + 48 + 24);
    // The target lies 40 across and 78 (6 + 48 + 24) down from the menu card's corner and has to
    // fall on the second entry, history. A change to the menu's row layout moves it. The point is
    // in window coordinates and passes through global ones into those of the menu, whose window
    // gets the click.
    const QPoint inMenu = menu->mapFromGlobal(window->mapToGlobal(history));
    QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, Qt::NoModifier, inMenu);
    ASSERT_TRUE(runUntil([&] { return card->openMenu() == nullptr; }));
    // Waited for separately, so the test doesn't rely on the action having run by the time the
    // menu is gone.
    ASSERT_TRUE(runUntil([&] { return !runs.isEmpty(); }));
    EXPECT_EQ(runs, QStringList({ u"history"_s }));
}

TEST_F(CloudProjectCardTest, OfflineTheMenuOffersOnlyHistoryAndACopy)
{
    // The texts and enabled flags are the same for both states; only the value of the last entry
    // tells restore from archive.
    for (const bool archived : { false, true }) {
        SCOPED_TRACE(archived);
        CloudProjectCardInputs inputs = inputsFor();
        inputs.offline = true;
        inputs.archived = archived;
        CloudProjectCard *card = show(std::move(inputs));
        card->showContextMenu(QPoint(20, 20));
        ASSERT_NE(card->openMenu(), nullptr);
        QStringList texts;
        QList<bool> enabled;
        for (const ViewerMenuEntry &entry : card->openMenu()->entries()) {
            texts.append(entry.text);
            enabled.append(entry.enabled);
        }
        EXPECT_EQ(texts,
            QStringList({ u"Izbira projektne slike zahteva povezavo"_s, u"Zgodovina različic"_s,
                u"Prenesi v lokalno"_s, u"Arhiviranje zahteva povezavo"_s }));
        EXPECT_EQ(enabled, QList<bool>({ false, true, true, false }));
        EXPECT_EQ(card->openMenu()->entries().last().value.toString(),
            archived ? u"cloud-restore-p1"_s : u"cloud-archive-p1"_s);
        // Finishing without a value closes the menu with no choice, which is why the list of runs
        // stays empty over both rounds.
        card->openMenu()->finish(std::nullopt);
        ASSERT_TRUE(runUntil([&] { return card->openMenu() == nullptr; }));
        if (!archived) {
            EXPECT_FALSE(card->accessButton()->isEnabled()) << "no access settings offline";
        }
        // Clears the way for the next round's show() and keeps dropWidgets() from deleting the
        // same window again.
        delete window;
        window = nullptr;
    }
    EXPECT_TRUE(runs.isEmpty());
}

TEST_F(CloudProjectCardTest, OpeningAndActingShowOnlyTheOpening)
{
    CloudProjectCardInputs inputs = inputsFor();
    // With both flags set the veil must name the opening. Clearing opening then reveals the
    // action's text, and clearing acting as well hides the veil.
    inputs.opening = true;
    inputs.acting = true;
    CloudProjectCard *card = show(std::move(inputs));
    QWidget *veil = card->previewStrip()->veil();
    EXPECT_EQ(veil->objectName(), u"home-cloud-loading-p1"_s);
    EXPECT_TRUE(veil->isVisible());
    EXPECT_EQ(veil->accessibleName(), u"Odpiram projekt"_s);

    // Starting from the card's current inputs keeps its project and callbacks, so only the flag
    // under test changes.
    CloudProjectCardInputs acting = card->inputs();
    acting.opening = false;
    card->setInputs(acting);
    EXPECT_EQ(veil->accessibleName(), u"Izvajam dejanje"_s);
    acting.acting = false;
    card->setInputs(acting);
    EXPECT_FALSE(veil->isVisible());
}

TEST_F(CloudProjectCardTest, TheCoverGoesOverThePreviewWhoseCountStays)
{
    const QByteArray cover = jpegOf(Qt::darkGreen);
    const QByteArray preview = jpegOf(Qt::darkBlue);
    // The picture and the count come from different sources: the cover wins as the image, while
    // the badge depends on the preview alone. With both present, the strip shows the cover's bytes
    // and still the preview's 12.
    struct Case
    {
        bool withCover;
        bool withPreview;
        QByteArray shown;
        bool badge;
    };
    const Case cases[] = { { true, true, cover, true }, { true, false, cover, false },
        { false, true, preview, true }, { false, false, {}, false } };
    for (const Case &picture : cases) {
        SCOPED_TRACE(QString(u"cover %1 preview %2"_s)
                         .arg(picture.withCover)
                         .arg(picture.withPreview)
                         .toStdString());
        CloudProjectCardInputs inputs = inputsFor();
        if (picture.withCover) {
            inputs.cover = ViewerProjectCover{ u"c1"_s, cover, {} };
        }
        if (picture.withPreview) {
            inputs.preview = ViewerCloudProjectPreview{ {}, 12, preview };
        }
        CloudProjectCard *card = show(std::move(inputs));
        CloudProjectPreviewStrip *strip = card->previewStrip();
        EXPECT_EQ(strip->objectName(), u"cloud-preview-p1"_s);
        EXPECT_EQ(strip->inputs().imageBytes, picture.shown);
        EXPECT_EQ(strip->countBadge()->isVisible(), picture.badge);
        if (picture.badge) {
            EXPECT_EQ(strip->countBadge()->text(), u"12"_s);
            EXPECT_EQ(strip->countBadge()->objectName(), u"cloud-preview-count-p1"_s);
            // The badge shows the bare number; its parent carries the spoken form, where 12 takes
            // the same ending as 5.
            EXPECT_EQ(strip->countBadge()->parentWidget()->accessibleName(), u"12 fotografij"_s);
        }
        delete window;
        window = nullptr;
    }
}

TEST_F(CloudProjectCardTest, APictureIsDecodedOncePerSize)
{
    CloudProjectCardInputs inputs = inputsFor();
    inputs.preview = ViewerCloudProjectPreview{ {}, 3, jpegOf(Qt::darkRed) };
    CloudProjectCard *card = show(inputs);
    CloudProjectPreviewStrip *strip = card->previewStrip();
    // Decoding may finish later, so the count is taken only once a picture is there; otherwise the
    // first decode could be mistaken for one caused by a rebuild.
    ASSERT_TRUE(runUntil([&] { return strip->hasPicture(); }));
    const int decodes = strip->decodeCount();
    for (int rebuild = 0; rebuild < 5; ++rebuild) {
        CloudProjectCardInputs next = card->inputs();
        // Alternates true and false, so the rebuilds differ in something other than the picture
        // and still must not decode it again.
        next.previewLoading = rebuild % 2 == 0;
        card->setInputs(next); // a page rebuild with the same picture
    }
    EXPECT_EQ(strip->decodeCount(), decodes);
    // The width goes from 360 to 320, and the pending events are then processed so the strip can
    // follow before the count is read.
    card->resize(card->width() - 40, card->height());
    QApplication::processEvents();
    EXPECT_EQ(strip->decodeCount(), decodes + 1) << "a new size decodes once more";
}

TEST_F(CloudProjectCardTest, TheInboxProjectShowsItsChipAlsoArchived)
{
    for (const bool archived : { false, true }) {
        // The trailing space is deliberate input: the name must still be recognised as the inbox
        // project.
        CloudProjectCardInputs inputs = inputsFor(u"Neurejeno "_s);
        inputs.archived = archived;
        CloudProjectCard *card = show(std::move(inputs));
        EXPECT_TRUE(card->originBadge()->isUnorganized());
        EXPECT_EQ(card->originBadge()->accessibleName(), u"NEUREJENO"_s);
        EXPECT_EQ(card->originBadge()->objectName(), u"home-cloud-origin-p1"_s);
        EXPECT_TRUE(card->card()->isHighlighted());
        delete window;
        window = nullptr;
    }
    // The counterpart with an ordinary name: here the archived flag does change the badge's text,
    // whereas the inbox chip keeps its own in both states.
    for (const bool archived : { false, true }) {
        CloudProjectCardInputs inputs = inputsFor();
        inputs.archived = archived;
        CloudProjectCard *card = show(std::move(inputs));
        EXPECT_FALSE(card->originBadge()->isUnorganized());
        EXPECT_EQ(card->originBadge()->accessibleName(),
            archived ? u"Korvane Cloud arhiv"_s : u"Korvane Cloud"_s);
        delete window;
        window = nullptr;
    }
}

TEST_F(CloudProjectCardTest, TheHoverTextIsTheCardDateAfter800Milliseconds)
{
    CloudProjectCard *card = show(inputsFor());
    ViewerCardDates *dates = ViewerCardDates::publish(window);
    // The date is filed under the card's own key. It is built from local time and stored as UTC,
    // so the expected 09:07 also shows that the text converts back to local time.
    dates->setDates({ { card->cardDateKey(),
        Instant::fromDateTime(QDateTime(QDate(2024, 3, 5), QTime(9, 7))).toUtc() } });
    EXPECT_EQ(card->cardDateKey(), u"cloud:"_s + home_testing::kOwner + u":p1"_s);
    EXPECT_EQ(card->hoverTooltip()->timer()->interval(), 800);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(card, &enter);
    // The text is already set while the timer is still running, so the test checks it without
    // waiting out the 800 milliseconds. Leaving must stop the timer.
    EXPECT_TRUE(card->hoverTooltip()->timer()->isActive());
    EXPECT_EQ(card->hoverTooltip()->text(), u"Ustvarjeno: 05. 03. 2024 09:07"_s);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(card, &leave);
    EXPECT_FALSE(card->hoverTooltip()->timer()->isActive());
}

} // namespace
} // namespace korvane
